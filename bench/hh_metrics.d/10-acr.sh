# The annual cancer risk of the Ombrel model (metric 1): hh_metrics with no further metric switched
# on, against the server's own set-based statements writing the same acr, acr_risk and geo_xref
# rows. Sourced by bench/hh_metrics, which documents what a step gets.

run_hh_metrics acr
# The noncancer driver follows the cancer driver in the same run: the cancer part ends where the
# noncancer one begins (its progress line, or its message while it is not built).
cancer_end=$(hh_seconds_at 'Calculating AHQ|noncancer')
setup_end=$(hh_seconds_at 'Calculating ACR')
if ! grep -q -E 'Calculating AHQ|noncancer' "$HH_ERR" && [ "$HH_STATUS" != 0 ]; then
  echo "hh_metrics failed in the annual cancer risk:" >&2; cut -f2 "$HH_ERR" >&2; exit 1
fi

echo "the server's own statements"
sql -e "create database bench_ref_acr"
timed_sql bench_ref_acr <<SQL
create table acr (person_num int unsigned not null, hsect int unsigned not null, age tinyint unsigned not null,
  gender char(1) not null, RaceID tinyint not null, primary key (person_num), index demo(hsect, RaceID, gender, person_num));
create table acr_risk (person_num int unsigned not null, StudyAreaID smallint unsigned not null,
  FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, chemical_num smallint unsigned not null,
  woe_id tinyint unsigned not null, year_num smallint unsigned not null, risk_value float,
  primary key (year_num, person_num, chemical_num, woe_id, StudyAreaID, FacilityID, SourceTypeID),
  index idx2(year_num, person_num, chemical_num, woe_id, SourceTypeID, FacilityID, StudyAreaID));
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
    join $chem_db.hhbenchmark b on b.CAS = c.CAS
  group by r.year_num, r.person_num, b.WOE_Inh, r.StudyAreaID, r.FacilityID, r.SourceTypeID;
create temporary table pass1 (person_num int unsigned not null, StudyAreaID smallint unsigned not null,
  FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, chemical_num smallint unsigned not null,
  woe_id tinyint unsigned not null, year_num smallint unsigned not null, risk_value float,
  primary key (year_num, person_num, chemical_num, woe_id, StudyAreaID, FacilityID, SourceTypeID));
insert into pass1 select * from acr_risk;
insert into acr_risk select person_num, StudyAreaID, 0, 0, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id, StudyAreaID having s > 0;
insert into acr_risk select person_num, StudyAreaID, FacilityID, 0, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id, StudyAreaID, FacilityID having s > 0;
insert into acr_risk select person_num, StudyAreaID, 0, SourceTypeID, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id, StudyAreaID, SourceTypeID having s > 0;
insert into acr_risk select person_num, 0, 0, SourceTypeID, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id, SourceTypeID having s > 0;
insert into acr_risk select person_num, 0, FacilityID, SourceTypeID, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id, FacilityID, SourceTypeID having s > 0;
insert into acr_risk select person_num, 0, FacilityID, 0, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id, FacilityID having s > 0;
insert into acr_risk select person_num, 0, 0, 0, chemical_num, woe_id, year_num, sum(risk_value) s from pass1
  group by year_num, person_num, chemical_num, woe_id having s > 0;
create table geo_xref(primary key(StudyAreaID, FacilityID, SourceTypeID, hsect))
  select distinct acr_risk.StudyAreaID, acr_risk.FacilityID, acr_risk.SourceTypeID, acr.hsect
  from acr, acr_risk where acr.person_num = acr_risk.person_num;
drop temporary table pass1;
SQL
ref_seconds=$SQL_SECONDS

# The same rows: equal counts, and every hh_metrics row found with the same key and the same value
# to the float's precision (its sums may differ from the server's in the last digit).
read -r acr_rows ref_acr_rows acr_diff risk_rows ref_risk_rows risk_diff geo_rows ref_geo_rows geo_diff < <(
  sql -N bench_ref_acr -e "select
    (select count(*) from bench_acr.acr), (select count(*) from acr),
    (select count(*) from bench_acr.acr h left join acr r on r.person_num = h.person_num
      where r.person_num is null or r.hsect <> h.hsect or r.age <> h.age or r.gender <> h.gender
        or r.RaceID <> h.RaceID),
    (select count(*) from bench_acr.acr_risk), (select count(*) from acr_risk),
    (select count(*) from bench_acr.acr_risk h left join acr_risk r on r.year_num = h.year_num
        and r.person_num = h.person_num and r.chemical_num = h.chemical_num and r.woe_id = h.woe_id
        and r.StudyAreaID = h.StudyAreaID and r.FacilityID = h.FacilityID
        and r.SourceTypeID = h.SourceTypeID
      where r.person_num is null or abs(h.risk_value - r.risk_value) > 1e-6 * abs(r.risk_value)),
    (select count(*) from bench_acr.geo_xref), (select count(*) from geo_xref),
    (select count(*) from bench_acr.geo_xref h left join geo_xref r using (StudyAreaID, FacilityID,
       SourceTypeID, hsect) where r.hsect is null)")

echo "rows (hh_metrics / server, differing): acr $acr_rows / $ref_acr_rows, $acr_diff;" \
  "acr_risk $risk_rows / $ref_risk_rows, $risk_diff; geo_xref $geo_rows / $ref_geo_rows, $geo_diff"
printf 'hh_metrics set-up %.2f s, annual cancer risk %.2f s\n' "$setup_end" \
  "$(echo "$cancer_end - $setup_end" | bc)"
report "annual cancer risk ($persons persons; hh_metrics from its start to the end of the cancer driver)" \
  "$cancer_end" "$ref_seconds" "$HH_PEAK_KB"
[ "$acr_rows" = "$ref_acr_rows" ] && [ "$risk_rows" = "$ref_risk_rows" ] &&
  [ "$geo_rows" = "$ref_geo_rows" ] && [ "$acr_diff$risk_diff$geo_diff" = 000 ] ||
  { echo "the rows differ" >&2; exit 1; }
