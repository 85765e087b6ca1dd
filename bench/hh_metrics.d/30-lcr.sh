# The lifetime and less-than-lifetime cancer risk of a constructed individual (metrics 3 and 10,
# lcr and lcr_lt): hh_metrics' two calculators in the run of every cancer metric, against the
# server's own set-based statements writing the same rows from the run's acr and acr_risk.
# Sourced by bench/hh_metrics, which documents what a step gets.

cancer_run
cancer_reference
hh_seconds=$(cancer_family_seconds LCR LCR_lt)

echo "the server's own statements"
timed_sql bench_ref_c <<SQL
create table lcr like bench_cancer.lcr;
create table lcr_lt like bench_cancer.lcr_lt;
select p into @p from c_percentile;
-- The statistic of each age bin of each home sector, group, gender, race and chemical group over
-- the annual risks of 0 or more of its persons: the first value, in ascending order, whose
-- running fraction (k times 1/n in single precision) reaches the run's percentile.
create temporary table bin_values (year_num smallint unsigned not null, StudyAreaID smallint unsigned not null,
    FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, RaceID tinyint not null,
    gender char(1) not null, hsect int unsigned not null, chemical_num smallint unsigned not null,
    woe_id smallint unsigned not null, b tinyint not null, v float not null)
  select year_num, StudyAreaID, FacilityID, SourceTypeID, RaceID, gender, hsect, chemical_num, woe_id, b,
      risk_value v
  from (select r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.RaceID, a.gender, a.hsect,
          r.chemical_num, r.woe_id, ab.b, r.risk_value, row_number() over w k,
          count(*) over (partition by r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.RaceID,
            a.gender, a.hsect, r.chemical_num, r.woe_id, ab.b) n
        from bench_cancer.acr_risk r join bench_cancer.acr a on a.person_num = r.person_num
          join c_ages ab on ab.age = a.age
          join c_groups g on g.StudyAreaID = r.StudyAreaID and g.FacilityID = r.FacilityID
            and g.SourceTypeID = r.SourceTypeID
        where r.risk_value >= 0
        window w as (partition by r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.RaceID, a.gender,
          a.hsect, r.chemical_num, r.woe_id, ab.b order by r.risk_value)) ranked
  where (cast(k * cast(1e0 / n as float) as float) >= @p
         and (k = 1 or cast((k - 1) * cast(1e0 / n as float) as float) < @p))
     or (k = n and cast(k * cast(1e0 / n as float) as float) < @p);
-- The bins without a value from their neighbours: bin 0 from the first later bin with one, bins 1
-- to 3 halfway between the previous bin and the next with one (else as the previous), bin 4 as the
-- previous.
create temporary table filled (year_num smallint unsigned not null, StudyAreaID smallint unsigned not null,
    FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, RaceID tinyint not null,
    gender char(1) not null, hsect int unsigned not null, chemical_num smallint unsigned not null,
    woe_id smallint unsigned not null, f0 float, f1 float, f2 float, f3 float, f4 float)
  select year_num, StudyAreaID, FacilityID, SourceTypeID, RaceID, gender, hsect, chemical_num, woe_id,
      f0, f1, f2, f3, coalesce(v4, f3) f4
  from (select *, if(v3 is not null, v3, if(v4 is not null, cast((f2 + v4) * 0.5 as float), f2)) f3
  from (select *, if(v2 is not null, v2, if(coalesce(v3, v4) is not null,
          cast((f1 + coalesce(v3, v4)) * 0.5 as float), f1)) f2
  from (select *, if(v1 is not null, v1, if(coalesce(v2, v3, v4) is not null,
          cast((f0 + coalesce(v2, v3, v4)) * 0.5 as float), f0)) f1
  from (select *, coalesce(v0, v1, v2, v3, v4) f0
  from (select year_num, StudyAreaID, FacilityID, SourceTypeID, RaceID, gender, hsect, chemical_num, woe_id,
          max(if(b = 0, v, null)) v0, max(if(b = 1, v, null)) v1, max(if(b = 2, v, null)) v2,
          max(if(b = 3, v, null)) v3, max(if(b = 4, v, null)) v4
        from bin_values group by year_num, StudyAreaID, FacilityID, SourceTypeID, RaceID, gender, hsect,
          chemical_num, woe_id) p) q) r) s) t;
insert into lcr (year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id,
    risk_value)
  select f.year_num, f.hsect, f.StudyAreaID, f.FacilityID, f.SourceTypeID, f.gender, f.RaceID, f.chemical_num,
    f.woe_id, f0 * b0.years + f1 * b1.years + f2 * b2.years + f3 * b3.years + f4 * b4.years
  from filled f join c_bins b0 on b0.b = 0 join c_bins b1 on b1.b = 1 join c_bins b2 on b2.b = 2
    join c_bins b3 on b3.b = 3 join c_bins b4 on b4.b = 4;
insert into lcr_lt (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender,
    RaceID, chemical_num, woe_id, risk_value)
  select w.percentile, w.agebin_num, f.year_num, f.StudyAreaID, f.FacilityID, f.SourceTypeID, f.hsect, f.gender,
    f.RaceID, f.chemical_num, f.woe_id, f0 * w.y0 + f1 * w.y1 + f2 * w.y2 + f3 * w.y3 + f4 * w.y4
  from filled f join c_windows w;
SQL
ref_seconds=$SQL_SECONDS

ROWS_AGREE=yes
cancer_compare lcr "year_num StudyAreaID FacilityID SourceTypeID hsect gender RaceID chemical_num woe_id" \
  "" risk_value ""
cancer_compare lcr_lt "RP_percentile agebin_num year_num StudyAreaID FacilityID SourceTypeID hsect gender
  RaceID chemical_num woe_id" "" risk_value ""
report "lifetime and less-than-lifetime cancer risk, lcr and lcr_lt ($persons persons)" \
  "$hh_seconds" "$ref_seconds" "$(hh_peak_kb LCR LCR_lt)" \
  "$(hh_rise_kb LCR LCR_lt)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
