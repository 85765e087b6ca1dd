# The home sectors ranked by lifetime and less-than-lifetime cancer risk (metrics 7 and 12, prd and
# prd_lt): hh_metrics' two calculators in the run of every cancer metric, against the server's own
# set-based statements writing the same rows from the run's lcr and lcr_lt and the Ombrel
# population database. Sourced by bench/hh_metrics, which documents what a step gets.

cancer_run
cancer_reference
hh_seconds=$(cancer_family_seconds PRD PRD_lt)

# A ranking's sectors from the lowest risk up (equal risks by home sector), each with its share of
# the ranking's people and the running sum of the shares; sectors without people are left out.
ranked() {
  local table=$1 source=$2 people=$3 on=$4 ranking=$5
  cat <<SQL
insert into $table (${ranking}, hsect, num_people, risk_value, percentage, cum_percentile, \`rank\`)
  select ${ranking}, hsect, population, risk_value, percentage,
    sum(percentage) over (partition by ${ranking} order by risk_value, hsect rows unbounded preceding),
    row_number() over (partition by ${ranking} order by risk_value, hsect)
  from (select l.*, p.population, cast(cast(p.population as float)
          / cast(sum(p.population) over (partition by l.${ranking//, /, l.}) as float) as float) percentage
        from bench_cancer.$source l join $people p on $on
          join c_groups g on g.StudyAreaID = l.StudyAreaID and g.FacilityID = l.FacilityID
            and g.SourceTypeID = l.SourceTypeID
        where p.population >= 1) sectors;
SQL
}

echo "the server's own statements"
timed_sql bench_ref_c <<SQL
create table prd like bench_cancer.prd;
create table prd_lt like bench_cancer.prd_lt;
$(cancer_people_sql)
$(ranked prd lcr c_pop "p.sector = l.hsect and p.gender = l.gender" \
  "year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id")
$(ranked prd_lt lcr_lt c_pop_agebin "p.b = l.agebin_num and p.sector = l.hsect and p.gender = l.gender" \
  "RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id")
SQL
ref_seconds=$SQL_SECONDS

ROWS_AGREE=yes
cancer_compare prd "year_num StudyAreaID FacilityID SourceTypeID gender RaceID chemical_num woe_id hsect" \
  "num_people rank" "risk_value percentage" cum_percentile
cancer_compare prd_lt "RP_percentile agebin_num year_num StudyAreaID FacilityID SourceTypeID gender RaceID
  chemical_num woe_id hsect" "num_people rank" "risk_value percentage" cum_percentile
report "home sectors ranked by cancer risk, prd and prd_lt ($persons persons)" \
  "$hh_seconds" "$ref_seconds" "$(hh_peak_kb PRD PRD_lt)" \
  "$(hh_rise_kb PRD PRD_lt)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
