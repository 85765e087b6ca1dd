# The 70-year hazard of the Ombrel model and its largest 7-year average (metrics 13 and 14, hq_l and
# max7hq_l), within hh_metrics' run of every metric, against the server's own statements writing
# the same rows from the ahq and ahq_risk of that run. Sourced by bench/hh_metrics, which documents
# what a step gets.

every_metric_run
hh_hq_l=$(metric_seconds HQ_l)
noncancer_reference

echo "the server's own statements"
timed_sql bench_ref_nc <<SQL
$(profile_statements)
create table hq_l like bench_every.hq_l;
create table max7hq_l like bench_every.max7hq_l;
-- The profile's average over ages 0 to 69, and its largest average over 7 years of them.
insert into hq_l (year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num,
    risk_value)
  select year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num,
    (w.n0 * f0 + w.n1 * f1 + w.n2 * f2 + w.n3 * f3 + w.n4 * f4) / w.years
  from profiles join windows w on w.kind = 'l';
insert into max7hq_l (year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num,
    organ_num, risk_value)
  select year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num, m
  from (select p.*, $(window_maximum l7) m from profiles p join (select '' percentile, 0 agebin_num) q) t
  where m > 0;
SQL
ref_hq_l=$SQL_SECONDS

ROWS_AGREE=yes
keys="year_num StudyAreaID FacilityID SourceTypeID hsect gender RaceID chemical_num organ_num"
compare_metric hq_l "$keys" "" risk_value ""
compare_metric max7hq_l "$keys" "" risk_value ""
report "70-year hazard, hq_l and max7hq_l ($persons persons)" "$hh_hq_l" "$ref_hq_l" \
  "$(hh_peak_kb HQ_l)" "$(hh_rise_kb HQ_l)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
