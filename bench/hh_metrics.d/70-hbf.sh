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

sector_family hbf hbf_statements bin_num num_people "" "" \
  "hazard-bin frequencies, hbf, hbf_l, hbf_7_l, hbf_lt, hbf_7_lt"
