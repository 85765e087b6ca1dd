# The annual hazard of the Ombrel model (metric 2): hh_metrics with no further metric switched on,
# against the server's own set-based statements writing the same ahq, ahq_risk and geo_xref_nc
# rows. Sourced by bench/hh_metrics, which documents what a step gets.

run_hh_metrics ahq
if [ "$HH_STATUS" != 0 ] || ! grep -q 'Calculating AHQ' "$HH_ERR"; then
  echo "hh_metrics failed before or in the annual hazard:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
fi
# The noncancer driver is the last step of the run but for naming the sectors and the export.
hazard_start=$(hh_seconds_at 'Calculating AHQ')
hazard_seconds=$(echo "$HH_SECONDS - $hazard_start" | bc)

echo "the server's own statements"
sql -e "create database bench_ref_ahq"
timed_sql bench_ref_ahq <<SQL
$(annual_tables ahq ahq_risk organ_num "smallint unsigned")
-- Genders and races summed; a person's per_results rows all hold its home sector and age.
insert into ahq select person, min(hsect), min(age), ' ', 0 from $micro_db.per_results group by person;
-- Every hazard record has three non-zero ids, one record per person, year, group and chemical,
-- and every chemical in it has a reference concentration and one target organ.
create temporary table organs (chemical_num smallint unsigned not null primary key, organ_num smallint unsigned not null)
  select c.chemical_num, e.TargetOrgan_ID organ_num from $results_db.chemicals c
    join $chem_db.hheffects e on e.CAS = c.CAS and e.BenchmarkType = 'rfc';
create temporary table specified like ahq_risk;
alter table specified drop index idx2;
insert into specified select person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, 0, year_num, risk_value
  from $results_db.noncancer_risk;
insert into specified select person_num, StudyAreaID, FacilityID, SourceTypeID, 0, 0, year_num,
    sum(if(risk_value > 0, risk_value, 0))
  from $results_db.noncancer_risk group by year_num, person_num, StudyAreaID, FacilityID, SourceTypeID;
insert into specified select r.person_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, 0, o.organ_num, r.year_num,
    sum(r.risk_value)
  from $results_db.noncancer_risk r join organs o on o.chemical_num = r.chemical_num
  group by r.year_num, r.person_num, o.organ_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID;
insert into ahq_risk select * from specified;
$(aggregate_sums ahq_risk specified organ_num)
create table geo_xref_nc (primary key (StudyAreaID, FacilityID, SourceTypeID, hsect))
  select distinct ahq_risk.StudyAreaID, ahq_risk.FacilityID, ahq_risk.SourceTypeID, ahq.hsect
  from ahq, ahq_risk where ahq.person_num = ahq_risk.person_num;
SQL
ref_seconds=$SQL_SECONDS

# The same rows (a stored sum may differ from the server's in the last digit of the float).
compare_annual bench_ahq bench_ref_ahq ahq ahq_risk organ_num geo_xref_nc
report "annual hazard ($persons persons; hh_metrics from the start of its noncancer driver to its end)" \
  "$hazard_seconds" "$ref_seconds" "$(hh_peak_kb AHQ)" "$(hh_rise_kb AHQ)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
