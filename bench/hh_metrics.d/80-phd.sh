# The ranked home sectors of the Ombrel model (metrics 8, 17, 18, 23, 24: phd from pahq, phd_l from
# hq_l, phd_7_l from max7hq_l, phd_lt from hq_lt, phd_7_lt from max7hq_lt), each within hh_metrics'
# run of every metric, against the server's own statements writing the same rows from the source
# tables of that run and the Ombrel population database; the less-than-lifetime forms also against
# the server's copy of hq_lt. Sourced by bench/hh_metrics, which documents what a step gets.

# The statements that write OUTPUT from SOURCE: in every group (year, source group, chemical
# aggregation, gender, race; with BY_PERIOD also residency period) the sectors with people ranked by
# their value (ties by sector), with their share of the group's people and the running share.
phd_statements() {
  local output=$1 source=$2 by_period=$3 period="" people=pop_nc
  if [ "$by_period" = yes ]; then period="RP_percentile, agebin_num, "; people=pop_agebin_nc; fi
  local group="year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, organ_num"
  cat <<SQL
create table $output like bench_every.$output;
insert into $output ($period$group, hsect, num_people, risk_value, percentage, cum_percentile, \`rank\`)
  select $period$group, hsect, population, risk_value, population * 1e0 / total, running * 1e0 / total, r
  from (select v.*, o.population, sum(o.population) over g total,
          sum(o.population) over (g order by v.risk_value, v.hsect rows unbounded preceding) running,
          row_number() over (g order by v.risk_value, v.hsect) r
        from bench_every.$source v
          join $people o on ${period:+o.agebin_num = v.agebin_num and }o.sector = v.hsect
            and o.gender = v.gender and o.RaceID = v.RaceID
        where o.population >= 1
        window g as (partition by ${period:+v.RP_percentile, v.agebin_num, }v.year_num, v.StudyAreaID, v.FacilityID,
          v.SourceTypeID, v.gender, v.RaceID, v.chemical_num, v.organ_num)) t;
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
for metric in phd:pahq:no phd_l:hq_l:no phd_7_l:max7hq_l:no phd_lt:hq_lt:yes phd_7_lt:max7hq_lt:yes; do
  IFS=: read -r output source by_period <<< "$metric"
  timed_sql bench_ref_nc < <(phd_statements "$output" "$source" "$by_period")
  hh_of[$output]=$(metric_seconds "$output")
  metric_line "$output" "${hh_of[$output]}" "$SQL_SECONDS"
  hh_total=$(echo "$hh_total + ${hh_of[$output]}" | bc); ref_total=$(echo "$ref_total + $SQL_SECONDS" | bc)
  keys="year_num StudyAreaID FacilityID SourceTypeID gender RaceID chemical_num organ_num hsect"
  [ "$by_period" = yes ] && keys="RP_percentile agebin_num $keys"
  compare_metric "$output" "$keys" "num_people rank" risk_value "percentage cum_percentile"
done
[ "$people_seconds" = 0 ] ||
  printf '  people per home sector and age bin (the server'"'"'s statements): %.2f s\n' "$people_seconds"
for output in phd_lt phd_7_lt; do copy_line "$output" "${hh_of[$output]}"; done
report "ranked home sectors, phd, phd_l, phd_7_l, phd_lt, phd_7_lt ($persons persons)" \
  "$hh_total" "$ref_total" "$HH_PEAK_KB"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
