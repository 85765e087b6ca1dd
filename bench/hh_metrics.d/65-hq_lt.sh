# The less-than-lifetime hazard of the Ombrel model and its largest 7-year average (metrics 19 and
# 20, hq_lt and max7hq_lt), within hh_metrics' run of every metric, against the server's own
# statements writing the same rows from the ahq and ahq_risk of that run. Sourced by
# bench/hh_metrics, which documents what a step gets.

every_metric_run
hh_hq_lt=$(metric_seconds HQ_lt)
noncancer_reference

echo "the server's own statements"
timed_sql bench_ref_nc <<SQL
$(profile_statements)
create table hq_lt like bench_every.hq_lt;
create table max7hq_lt like bench_every.max7hq_lt;
-- The profile's average over each residency period, and its largest 7-year average within it.
insert into hq_lt (RP_percentile, agebin_num, year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID,
    chemical_num, organ_num, risk_value)
  select w.percentile, w.agebin_num, year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID,
    chemical_num, organ_num, (w.n0 * f0 + w.n1 * f1 + w.n2 * f2 + w.n3 * f3 + w.n4 * f4) / w.years
  from profiles join windows w on w.kind = 'lt';
insert into max7hq_lt (RP_percentile, agebin_num, year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender,
    RaceID, chemical_num, organ_num, risk_value)
  select percentile, agebin_num, year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID,
    chemical_num, organ_num, m
  from (select q.percentile, q.agebin_num, p.*, $(window_maximum lt7) m from profiles p join periods q) t
  where m > 0;
SQL
ref_hq_lt=$SQL_SECONDS

ROWS_AGREE=yes
keys="RP_percentile agebin_num year_num StudyAreaID FacilityID SourceTypeID hsect gender RaceID chemical_num organ_num"
compare_metric hq_lt "$keys" "" risk_value ""
compare_metric max7hq_lt "$keys" "" risk_value ""
report "less-than-lifetime hazard, hq_lt and max7hq_lt ($persons persons)" "$hh_hq_lt" "$ref_hq_lt" \
  "$(hh_peak_kb HQ_lt)" "$(hh_rise_kb HQ_lt)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
