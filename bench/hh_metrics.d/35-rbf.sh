# The people in each cancer risk bin by lifetime and less-than-lifetime risk (metrics 5 and 11, rbf
# and rbf_lt): hh_metrics' two calculators, with the people they store, in the run of every cancer
# metric, against the server's own set-based statements writing the same rows from the run's lcr
# and lcr_lt and the Ombrel population database. Sourced by bench/hh_metrics, which documents what
# a step gets.

cancer_run
cancer_reference
hh_seconds=$(cancer_family_seconds RBF RBF_lt)

echo "the server's own statements"
timed_sql bench_ref_c <<SQL
create table rbf like bench_cancer.rbf;
create table rbf_lt like bench_cancer.rbf_lt;
$(cancer_people_sql)
$(cancer_bins_sql)
-- Every combination of a year, a group with home sectors, a chemical group, a gender and a race
-- gets its seven rows, 0 where no one falls into a bin.
create temporary table combinations (year_num smallint unsigned not null, StudyAreaID smallint unsigned not null,
    FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, chemical_num smallint unsigned
    not null, woe_id smallint unsigned not null, gender char(1) not null, RaceID tinyint not null)
  select y.year_num, g.StudyAreaID, g.FacilityID, g.SourceTypeID, c.chemical_num, c.woe_id, s.gender, r.RaceID
  from c_years y join c_groups g join c_chemicals c join c_genders s join c_races r;
create temporary table counted (year_num smallint unsigned not null, StudyAreaID smallint unsigned not null,
    FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, chemical_num smallint unsigned
    not null, woe_id smallint unsigned not null, gender char(1) not null, RaceID tinyint not null,
    bin_num tinyint not null, people bigint not null)
  select l.year_num, l.StudyAreaID, l.FacilityID, l.SourceTypeID, l.chemical_num, l.woe_id, l.gender, l.RaceID,
    $(cancer_bin_sql l.risk_value) bin_num, sum(p.population) people
  from bench_cancer.lcr l join c_pop p on p.sector = l.hsect and p.gender = l.gender
  where p.population >= 1 group by 1, 2, 3, 4, 5, 6, 7, 8, 9;
alter table counted add primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, woe_id,
  gender, RaceID, bin_num);
insert into rbf (year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id, bin_num,
    num_people)
  select c.year_num, c.StudyAreaID, c.FacilityID, c.SourceTypeID, c.gender, c.RaceID, c.chemical_num, c.woe_id,
    b.seq, coalesce(n.people, 0)
  from combinations c join seq_1_to_7 b left join counted n on n.year_num = c.year_num
    and n.StudyAreaID = c.StudyAreaID and n.FacilityID = c.FacilityID and n.SourceTypeID = c.SourceTypeID
    and n.chemical_num = c.chemical_num and n.woe_id = c.woe_id and n.gender = c.gender and n.RaceID = c.RaceID
    and n.bin_num = b.seq;
-- The same per residency period, with the people of the period's age bin.
create temporary table counted_lt (RP_percentile char(4) not null, agebin_num tinyint not null,
    year_num smallint unsigned not null, StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not null,
    SourceTypeID smallint unsigned not null, chemical_num smallint unsigned not null,
    woe_id smallint unsigned not null, gender char(1) not null, RaceID tinyint not null, bin_num tinyint not null,
    people bigint not null)
  select l.RP_percentile, l.agebin_num, l.year_num, l.StudyAreaID, l.FacilityID, l.SourceTypeID, l.chemical_num,
    l.woe_id, l.gender, l.RaceID, $(cancer_bin_sql l.risk_value) bin_num, sum(p.population) people
  from bench_cancer.lcr_lt l join c_pop_agebin p on p.b = l.agebin_num and p.sector = l.hsect
    and p.gender = l.gender
  where p.population >= 1 group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11;
alter table counted_lt add primary key (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID,
  SourceTypeID, chemical_num, woe_id, gender, RaceID, bin_num);
insert into rbf_lt (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID,
    chemical_num, woe_id, bin_num, num_people)
  select p.percentile, p.agebin_num, c.year_num, c.StudyAreaID, c.FacilityID, c.SourceTypeID, c.gender, c.RaceID,
    c.chemical_num, c.woe_id, b.seq, coalesce(n.people, 0)
  from combinations c join c_periods p join seq_1_to_7 b left join counted_lt n
    on n.RP_percentile = p.percentile and n.agebin_num = p.agebin_num and n.year_num = c.year_num
    and n.StudyAreaID = c.StudyAreaID and n.FacilityID = c.FacilityID and n.SourceTypeID = c.SourceTypeID
    and n.chemical_num = c.chemical_num and n.woe_id = c.woe_id and n.gender = c.gender and n.RaceID = c.RaceID
    and n.bin_num = b.seq;
SQL
ref_seconds=$SQL_SECONDS

ROWS_AGREE=yes
cancer_compare rbf "year_num StudyAreaID FacilityID SourceTypeID gender RaceID chemical_num woe_id bin_num" \
  num_people "" ""
cancer_compare rbf_lt "RP_percentile agebin_num year_num StudyAreaID FacilityID SourceTypeID gender RaceID
  chemical_num woe_id bin_num" num_people "" ""
report "people per cancer risk bin, rbf and rbf_lt ($persons persons)" \
  "$hh_seconds" "$ref_seconds" "$(hh_peak_kb RBF RBF_lt)" \
  "$(hh_rise_kb RBF RBF_lt)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
