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

sector_family phd phd_statements hsect "num_people rank" risk_value "percentage cum_percentile" \
  "ranked home sectors, phd, phd_l, phd_7_l, phd_lt, phd_7_lt"
