# The percentile annual hazard of the Ombrel model (metric 4, pahq), within hh_metrics' run of every
# metric (from its progress line to the next), against the server's own statements writing the same
# pahq rows from the ahq and ahq_risk of that run. Sourced by bench/hh_metrics, which documents what
# a step gets.

every_metric_run
hh_pahq=$(metric_seconds PAHQ)
noncancer_reference

echo "the server's own statements"
timed_sql bench_ref_nc <<'SQL'
create table pahq like bench_every.pahq;
-- Each cell's values (those of 0 or more) in ascending order: the one at the position of the run's
-- percentile, the running sum of the weights carried in single precision.
insert into pahq (year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num,
    risk_value)
  select year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num, risk_value
  from (select r.year_num, a.hsect, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.gender, a.RaceID, r.chemical_num,
          r.organ_num, r.risk_value, row_number() over (c order by r.risk_value) k, count(*) over c n
        from bench_every.ahq_risk r join source_groups g using (StudyAreaID, FacilityID, SourceTypeID)
          join bench_every.ahq a on a.person_num = r.person_num
        where r.risk_value >= 0
        window c as (partition by r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.hsect, a.gender,
          a.RaceID, r.chemical_num, r.organ_num)) v
    join positions p on p.n = v.n and p.k_single = v.k;
SQL
ref_pahq=$SQL_SECONDS

ROWS_AGREE=yes
compare_metric pahq "year_num StudyAreaID FacilityID SourceTypeID hsect gender RaceID chemical_num organ_num" "" \
  risk_value ""
report "percentile annual hazard, pahq ($persons persons)" "$hh_pahq" "$ref_pahq" \
  "$(hh_peak_kb PAHQ)" "$(hh_rise_kb PAHQ)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
