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
create table ahq (person_num int unsigned not null, hsect int unsigned not null, age tinyint unsigned not null,
  gender char(1) not null, RaceID tinyint not null, primary key (person_num), index demo (hsect, RaceID, gender, person_num));
create table ahq_risk (person_num int unsigned not null, StudyAreaID smallint unsigned not null,
  FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, chemical_num smallint unsigned not null,
  organ_num smallint unsigned not null, year_num smallint unsigned not null, risk_value float,
  primary key (year_num, person_num, chemical_num, organ_num, StudyAreaID, FacilityID, SourceTypeID),
  index idx2 (year_num, person_num, chemical_num, organ_num, SourceTypeID, FacilityID, StudyAreaID));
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
insert into ahq_risk select person_num, StudyAreaID, 0, 0, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num, StudyAreaID having s > 0;
insert into ahq_risk select person_num, StudyAreaID, FacilityID, 0, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num, StudyAreaID, FacilityID having s > 0;
insert into ahq_risk select person_num, StudyAreaID, 0, SourceTypeID, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num, StudyAreaID, SourceTypeID having s > 0;
insert into ahq_risk select person_num, 0, 0, SourceTypeID, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num, SourceTypeID having s > 0;
insert into ahq_risk select person_num, 0, FacilityID, SourceTypeID, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num, FacilityID, SourceTypeID having s > 0;
insert into ahq_risk select person_num, 0, FacilityID, 0, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num, FacilityID having s > 0;
insert into ahq_risk select person_num, 0, 0, 0, chemical_num, organ_num, year_num, sum(risk_value) s
  from specified group by year_num, person_num, chemical_num, organ_num having s > 0;
create table geo_xref_nc (primary key (StudyAreaID, FacilityID, SourceTypeID, hsect))
  select distinct ahq_risk.StudyAreaID, ahq_risk.FacilityID, ahq_risk.SourceTypeID, ahq.hsect
  from ahq, ahq_risk where ahq.person_num = ahq_risk.person_num;
SQL
ref_seconds=$SQL_SECONDS

# The same rows: equal counts, and every hh_metrics row found with the same key and the same value
# to the float's precision (a stored sum may differ from the server's in the last digit).
read -r ahq_rows ref_ahq_rows ahq_diff risk_rows ref_risk_rows risk_diff geo_rows ref_geo_rows geo_diff < <(
  sql -N bench_ref_ahq -e "select
    (select count(*) from bench_ahq.ahq), (select count(*) from ahq),
    (select count(*) from bench_ahq.ahq h left join ahq r on r.person_num = h.person_num
      where r.person_num is null or r.hsect <> h.hsect or r.age <> h.age or r.gender <> h.gender
        or r.RaceID <> h.RaceID),
    (select count(*) from bench_ahq.ahq_risk), (select count(*) from ahq_risk),
    (select count(*) from bench_ahq.ahq_risk h left join ahq_risk r on r.year_num = h.year_num
        and r.person_num = h.person_num and r.chemical_num = h.chemical_num and r.organ_num = h.organ_num
        and r.StudyAreaID = h.StudyAreaID and r.FacilityID = h.FacilityID
        and r.SourceTypeID = h.SourceTypeID
      where r.person_num is null or abs(h.risk_value - r.risk_value) > 1e-6 * abs(r.risk_value)),
    (select count(*) from bench_ahq.geo_xref_nc), (select count(*) from geo_xref_nc),
    (select count(*) from bench_ahq.geo_xref_nc h left join geo_xref_nc r using (StudyAreaID, FacilityID,
       SourceTypeID, hsect) where r.hsect is null)")

echo "rows (hh_metrics / server, differing): ahq $ahq_rows / $ref_ahq_rows, $ahq_diff;" \
  "ahq_risk $risk_rows / $ref_risk_rows, $risk_diff; geo_xref_nc $geo_rows / $ref_geo_rows, $geo_diff"
report "annual hazard ($persons persons; hh_metrics from the start of its noncancer driver to its end)" \
  "$hazard_seconds" "$ref_seconds" "$HH_PEAK_KB"
[ "$ahq_rows" = "$ref_ahq_rows" ] && [ "$risk_rows" = "$ref_risk_rows" ] &&
  [ "$geo_rows" = "$ref_geo_rows" ] && [ "$ahq_diff$risk_diff$geo_diff" = 000 ] ||
  { echo "the rows differ" >&2; exit 1; }
