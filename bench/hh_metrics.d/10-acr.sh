# The annual cancer risk of the Ombrel model (metric 1): hh_metrics with no further metric switched
# on, against the server's own set-based statements writing the same acr, acr_risk and geo_xref
# rows. Sourced by bench/hh_metrics, which documents what a step gets.

run_hh_metrics acr
# The noncancer driver follows the cancer driver in the same run: the cancer part ends where the
# noncancer one begins, at its progress line.
cancer_end=$(hh_seconds_at 'Calculating AHQ')
setup_end=$(hh_seconds_at 'Calculating ACR')
if ! grep -q 'Calculating AHQ' "$HH_ERR" && [ "$HH_STATUS" != 0 ]; then
  echo "hh_metrics failed in the annual cancer risk:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
fi

echo "the server's own statements"
sql -e "create database bench_ref_acr"
timed_sql bench_ref_acr <<SQL
$(annual_tables acr acr_risk woe_id "tinyint unsigned")
-- Genders and races summed; a person's per_results rows all hold its home sector and age.
insert into acr select person, min(hsect), min(age), ' ', 0 from $micro_db.per_results group by person;
-- Every record of the study has a cancer risk of 0 or more and three non-zero ids; every chemical
-- is a cancer chemical.
insert into acr_risk select person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, 0, year_num, risk_value
  from $results_db.cancer_risk;
insert into acr_risk select person_num, StudyAreaID, FacilityID, SourceTypeID, 0, 0, year_num,
    sum(if(risk_value > 0, risk_value, 0))
  from $results_db.cancer_risk group by year_num, person_num, StudyAreaID, FacilityID, SourceTypeID;
insert into acr_risk select r.person_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, 0, b.WOE_Inh, r.year_num,
    sum(r.risk_value)
  from $results_db.cancer_risk r join $results_db.chemicals c on c.chemical_num = r.chemical_num
    join $chem_db.HHBenchmark b on b.CAS = c.CAS
  group by r.year_num, r.person_num, b.WOE_Inh, r.StudyAreaID, r.FacilityID, r.SourceTypeID;
create temporary table pass1 like acr_risk;
alter table pass1 drop index idx2;
insert into pass1 select * from acr_risk;
$(aggregate_sums acr_risk pass1 woe_id)
create table geo_xref(primary key(StudyAreaID, FacilityID, SourceTypeID, hsect))
  select distinct acr_risk.StudyAreaID, acr_risk.FacilityID, acr_risk.SourceTypeID, acr.hsect
  from acr, acr_risk where acr.person_num = acr_risk.person_num;
drop temporary table pass1;
SQL
ref_seconds=$SQL_SECONDS

# The same rows (its sums may differ from the server's in the last digit of the float).
compare_annual bench_acr bench_ref_acr acr acr_risk woe_id geo_xref
printf 'hh_metrics set-up %.2f s (peak %s kB), annual cancer risk %.2f s\n' "$setup_end" \
  "$(hh_peak_between 0 "$setup_end")" "$(echo "$cancer_end - $setup_end" | bc)"
report "annual cancer risk ($persons persons; hh_metrics from its start to the end of the cancer driver)" \
  "$cancer_end" "$ref_seconds" "$(hh_peak_kb ACR)" "$(hh_rise_kb ACR)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
