// The annual hazard tables the drivers create and every later noncancer calculator reads, and the
// tables of the statistics per cell computed from them.
#pragma once

namespace quav::noncancer {

// Ombrel: one row per person; the hazard per person, source group, chemical aggregation and year;
// the staging table of the aggregate sums.
inline const char* const kCreateOmbrelAhq =
    "create table ahq (person_num int unsigned not null, hsect int unsigned not null, age tinyint "
    "unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key "
    "(person_num), index demo (hsect, RaceID, gender, person_num))";
inline const char* const kCreateOmbrelAhqRisk =
    "create table ahq_risk (person_num int unsigned not null, StudyAreaID smallint unsigned not "
    "null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not null, "
    "chemical_num smallint unsigned not null, organ_num smallint unsigned not null, year_num "
    "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
    "chemical_num, organ_num, StudyAreaID, FacilityID, SourceTypeID), index idx2 (year_num, "
    "person_num, chemical_num, organ_num, SourceTypeID, FacilityID, StudyAreaID))";
inline const char* const kCreateTmpAhqRisk =
    "create table tmp_ahq_risk (person_num int unsigned not null default 0, StudyAreaID smallint "
    "unsigned not null default 0, FacilityID smallint unsigned not null default 0, SourceTypeID "
    "smallint unsigned not null default 0, chemical_num smallint unsigned not null default 0, "
    "organ_num smallint unsigned not null default 0, year_num smallint unsigned not null default "
    "0, risk_value float default 0.0, primary key (year_num, person_num, chemical_num, organ_num, "
    "StudyAreaID, FacilityID, SourceTypeID))";

// Pondrel: one row per person and geography level; the hazard per person, source type, chemical
// aggregation and year.
inline const char* const kCreatePondrelAhq =
    "create table ahq (state_id tinyint not null, county_id mediumint not null, urban_rural_id "
    "tinyint not null, person_num int unsigned not null, hsect int unsigned not null, age tinyint "
    "unsigned not null, gender char(1) not null, RaceID tinyint not null, primary key (state_id, "
    "county_id, urban_rural_id, gender, RaceID, hsect, person_num))";
inline const char* const kCreatePondrelAhqRisk =
    "create table ahq_risk (person_num int unsigned not null, SourceTypeID tinyint not null, "
    "chemical_num smallint unsigned not null, organ_num smallint unsigned not null, year_num "
    "smallint unsigned not null, risk_value float, primary key (year_num, person_num, "
    "SourceTypeID, chemical_num, organ_num))";

}  // namespace quav::noncancer
