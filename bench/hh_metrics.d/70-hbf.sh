# The hazard-bin frequencies of the Ombrel model (metrics 6, 15, 16, 21, 22: hbf from pahq, hbf_l
# from hq_l, hbf_7_l from max7hq_l, hbf_lt from hq_lt, hbf_7_lt from max7hq_lt), each within
# hh_metrics' run of every metric, against the server's own statements writing the same rows from
# the source tables of that run and the Ombrel population database; the less-than-lifetime forms
# also against the server's copy of hq_lt. Sourced by bench/hh_metrics, which documents what a step
# gets.

# The statements that write OUTPUT from SOURCE: every group (year, source group with home sectors,
# chemical aggregation, gender, race; with BY_PERIOD also residency period) gets the people of its
# sectors with people in each hazard bin of their sector's value, 0 included.
hbf_statements() {
  local output=$1 source=$2 by_period=$3 period="" periods="" people=pop_nc on_period="" keys=""
  if [ "$by_period" = yes ]; then
    period="q.percentile, q.agebin_num, "; periods="join periods q "; people=pop_agebin_nc
    on_period="c.RP_percentile = q.percentile and c.agebin_num = q.agebin_num and "
    keys="RP_percentile, agebin_num, "
  fi
  keys+="year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num"
  cat <<SQL
create table $output like bench_every.$output;
-- The people of each group in each bin that holds a value of theirs, then every bin of every group.
create temporary table counts (primary key ($keys, bin_num))
  select v.${keys//, /, v.}, b.bin_num, sum(o.population) people
  from bench_every.$source v
    join $people o on ${period:+o.agebin_num = v.agebin_num and }o.sector = v.hsect
      and o.gender = v.gender and o.RaceID = v.RaceID
    join hazard_bins b on (b.above is null or v.risk_value > b.above) and (b.upto is null or v.risk_value <= b.upto)
  where o.population >= 1
  group by v.${keys//, /, v.}, b.bin_num;
insert into $output ($keys, bin_num, num_people)
  select $period y.year_num, g.StudyAreaID, g.FacilityID, g.SourceTypeID, d.gender, r.RaceID, p.chemical_num,
    p.organ_num, b.bin_num, coalesce(floor(c.people + 0.5), 0)
  from bench_every.years y join source_groups g join pairs p join genders d join races r $periods
    join hazard_bins b
    left join counts c on $on_period c.year_num = y.year_num and c.StudyAreaID = g.StudyAreaID
      and c.FacilityID = g.FacilityID and c.SourceTypeID = g.SourceTypeID and c.gender = d.gender
      and c.RaceID = r.RaceID and c.chemical_num = p.chemical_num and c.organ_num = p.organ_num
      and c.bin_num = b.bin_num;
SQL
}

every_metric_run
noncancer_reference
echo "the server's own statements"
reference_people
people_seconds=$PEOPLE_SECONDS
hq_lt_copy_seconds

ROWS_AGREE=yes
hh_total=0; ref_total=$people_seconds
declare -A hh_of
for metric in hbf:pahq:no hbf_l:hq_l:no hbf_7_l:max7hq_l:no hbf_lt:hq_lt:yes hbf_7_lt:max7hq_lt:yes; do
  IFS=: read -r output source by_period <<< "$metric"
  timed_sql bench_ref_nc < <(hbf_statements "$output" "$source" "$by_period")
  hh_of[$output]=$(metric_seconds "$output")
  metric_line "$output" "${hh_of[$output]}" "$SQL_SECONDS"
  hh_total=$(echo "$hh_total + ${hh_of[$output]}" | bc); ref_total=$(echo "$ref_total + $SQL_SECONDS" | bc)
  keys="year_num StudyAreaID FacilityID SourceTypeID gender RaceID chemical_num organ_num bin_num"
  [ "$by_period" = yes ] && keys="RP_percentile agebin_num $keys"
  compare_metric "$output" "$keys" num_people "" ""
done
printf '  people per home sector and age bin (the server'"'"'s statements): %.2f s\n' "$people_seconds"
for output in hbf_lt hbf_7_lt; do copy_line "$output" "${hh_of[$output]}"; done
report "hazard-bin frequencies, hbf, hbf_l, hbf_7_l, hbf_lt, hbf_7_lt ($persons persons)" \
  "$hh_total" "$ref_total" "$HH_PEAK_KB"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
