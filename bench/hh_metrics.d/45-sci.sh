# The statistical cancer incidence (metric 9, sci): hh_metrics' calculator in the run of every
# cancer metric, against the server's own set-based statements writing the same rows from the
# run's acr and acr_risk and the Ombrel population database. Sourced by bench/hh_metrics, which
# documents what a step gets.

cancer_run
cancer_reference
hh_seconds=$(cancer_family_seconds SCI SCI)

echo "the server's own statements"
timed_sql bench_ref_c <<SQL
create table sci like bench_cancer.sci;
$(cancer_people_sql)
select control_value into @years from bench_cancer.control where control_info = 'stat_incidence_nyrs';
-- The modelled persons of each home sector, gender and race: the mean is taken over all of them.
create temporary table persons (hsect int unsigned not null, gender char(1) not null, RaceID tinyint not null,
    persons int not null, primary key (hsect, gender, RaceID))
  select hsect, gender, RaceID, count(*) persons from bench_cancer.acr group by hsect, gender, RaceID;
insert into sci (year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, woe_id,
    sci_ann, sci_nyrs)
  select year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, woe_id, annual,
    cast(@years * annual as float)
  from (select r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.hsect, a.gender, a.RaceID,
          r.chemical_num, r.woe_id, cast(p.population * sum(r.risk_value) / n.persons as float) annual
        from bench_cancer.acr_risk r join bench_cancer.acr a on a.person_num = r.person_num
          join c_groups g on g.StudyAreaID = r.StudyAreaID and g.FacilityID = r.FacilityID
            and g.SourceTypeID = r.SourceTypeID
          join c_pop p on p.sector = a.hsect and p.gender = a.gender
          join persons n on n.hsect = a.hsect and n.gender = a.gender and n.RaceID = a.RaceID
        group by r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, a.hsect, a.gender, a.RaceID,
          r.chemical_num, r.woe_id) incidence;
SQL
ref_seconds=$SQL_SECONDS

ROWS_AGREE=yes
cancer_compare sci "year_num StudyAreaID FacilityID SourceTypeID hsect gender RaceID chemical_num woe_id" "" \
  "sci_ann sci_nyrs" ""
report "statistical cancer incidence, sci ($persons persons)" "$hh_seconds" "$ref_seconds" \
  "$(hh_peak_kb SCI)" "$(hh_rise_kb SCI)"
[ "$ROWS_AGREE" = yes ] || { echo "the rows differ" >&2; exit 1; }
