// The input databases of hh_metrics, each with the key that names it and the tables the run reads
// there as README.md names them, each table with the columns the run reads of it: the one
// declaration of what a run reads, from which the readers compose their statements and the check
// before the risk metrics database is replaced probes every read as the run's user (which of them
// a run makes follows from its options: run/input_reads.h). The tables are found whatever letter
// case their database gives them (db_common/table_names.h), those hh_risk made included; a
// database that holds one of them under two spellings is refused.
#pragma once

#include <string>
#include <vector>

#include "metrics_keys.h"
#include "table_names.h"
#include "table_reads.h"

namespace quav {

namespace metrics_inputs {

// ---- the reads, table by table ----
// Where a reader selects the columns of a read as they stand, their order is the reader's.

// The risk inhalation results database: hh_risk's tables, and the selection tables the user adds.
inline const TableRead kControl = {"control", {"control_info", "control_value"}};
inline const TableRead kTimes = {"times", {"recnum", "endtime"}};
inline const TableRead kSelectedChemicals = {"sel_chemicals", {"chemical_num"}};
inline const TableRead kChemicals = {"chemicals", {"CAS", "ChemName", "chemical_num"}};
inline const TableRead kSelectedSourceTypes = {"sel_SourceTypes", {"SourceTypeID"}};
inline const TableRead kSourceTypes = {"SourceTypes", {"SourceTypeName", "SourceTypeID"}};
inline const TableRead kRaces = {"Races", {"RaceID", "RaceDesc", "ShortDesc"}};
// The risk tables of each model: the columns of the Ombrel source groups or of the Pondrel
// states, counties and demographic groups, and those both share.
inline const TableRead kOmbrelCancerRisk = {
    "cancer_risk",
    {"recnum", "person_num", "year_num", "StudyAreaID", "FacilityID", "SourceTypeID",
     "chemical_num", "risk_value"}};
inline const TableRead kOmbrelNoncancerRisk = {"noncancer_risk", kOmbrelCancerRisk.columns};
inline const TableRead kPondrelCancerRisk = {
    "cancer_risk",
    {"recnum", "person_num", "year_num", "state_id", "county_id", "urban_rural_id", "demo_grp",
     "hsect", "SourceTypeID", "chemical_num", "risk_value"}};
inline const TableRead kPondrelNoncancerRisk = {"noncancer_risk", kPondrelCancerRisk.columns};
// The column of the home sectors of the Ombrel risk tables, read where they are compared with
// those of the population tables.
inline constexpr char kRiskSectorColumn[] = "hsect";
inline const TableRead kSectors = {"sectors", {"hsect", "sectorName"}};
inline const TableRead kSelectedFacilities = {"sel_Facilities", {"FacilityID"}};
inline const TableRead kFacilities = {
    "Facilities",
    {"FacilityName", "LocationDescription", "Latitude", "Longitude", "StudyAreaID", "FacilityID"}};
inline const TableRead kSelectedStudyAreas = {"sel_StudyAreas", {"StudyAreaID"}};
inline const TableRead kStudyAreas = {"StudyAreas",
                                      {"StudyAreaName", "LocationDescription", "StudyAreaID"}};
inline const TableRead kSelectedStates = {"sel_states", {"state_id"}};
inline const TableRead kStates = {"states", {"state_name", "state_id"}};
inline const TableRead kCounties = {"counties",
                                    {"county_id", "county_name", "urban_rural_id", "state_id"}};
inline const TableRead kDemographicGroups = {"demo_grp",
                                             {"demo_grp", "gender", "RaceID", "agebin"}};

// The chemical properties database.
inline const TableRead kBenchmarks = {"HHBenchmark", {"ChemURF", "WOE_Inh", "ChemRFC", "CAS"}};
inline const TableRead kEffects = {
    "hheffects", {"TargetOrgan_ID", "BenchmarkType", "Critical_Effect", "Benchmark_Src", "CAS"}};
inline const TableRead kWoeCodes = {"woe_codes", {"WOE_Desc", "WOE_ID"}};
inline const TableRead kOrganCodes = {"organ_codes", {"TargetOrgan_Desc", "TargetOrgan_ID"}};

// A residency percentile database.
inline const TableRead kResidencyPeriods = {"res_period",
                                            {"res_per", "percentile", "beg_age", "end_age"}};

// The Ombrel model's microenvironmental database (per_results, which hh_risk made there), and the
// Pondrel model's own tables.
inline const TableRead kPerResults = {
    "per_results",
    {"recnum", "person", "StudyAreaID", "FacilityID", "SourceTypeID", "age", "gender", "RaceID",
     "hsect"}};
inline const TableRead kPersons = {"persons",
                                   {"person", "hsect", "RaceID", "demo_grp", "pop_factor"}};
inline const TableRead kPersonGroups = {"demo_grp", {"demo_grp", "gender", "agebin"}};
inline const TableRead kSectorNames = {"hsectTable", {"hsect", "hsectString"}};

// The Ombrel population database; the tables of the people of each home sector have its column.
inline constexpr char kPopulationSectorColumn[] = "HSectID";
inline const TableRead kTotalPopulation = {"TotPop", {"HSectID", "Gender", "RaceID", "PopCnt"}};
inline const TableRead kAges = {"Ages", {"AgeBin", "MinAge", "MaxAge"}};
inline const TableRead kAgePopulation = {"AgePop",
                                         {"HSectID", "AgeBin", "Gender", "RaceID", "PopCnt"}};

// ---- the databases, with every table a run of either model may read there ----

// Named in hh_metrics' own control file.
inline const InputDatabase kResults = {
    metrics_keys::kMicroDatabase,
    table_names_of({&kControl, &kTimes, &kChemicals, &kRaces, &kSourceTypes, &kOmbrelCancerRisk,
                    &kOmbrelNoncancerRisk, &kSectors, &kFacilities, &kStudyAreas, &kStates,
                    &kCounties, &kDemographicGroups, &kSelectedChemicals, &kSelectedSourceTypes,
                    &kSelectedFacilities, &kSelectedStudyAreas, &kSelectedStates})};
inline const InputDatabase kChemicalProperties = {
    metrics_keys::kChemicalProperties,
    table_names_of({&kBenchmarks, &kEffects, &kWoeCodes, &kOrganCodes})};
// The residency percentile database of the cancer metrics (read back from the risk metrics
// database's `control` table, where the control file is copied).
inline const InputDatabase kCancerResidency = {metrics_keys::kEdDatabase,
                                               table_names_of({&kResidencyPeriods})};

// Named in the risk results database's `control` table.
inline const InputDatabase kOmbrelExposure = {metrics_keys::kResultsMicroDatabase,
                                              table_names_of({&kPerResults})};
inline const InputDatabase kPondrelExposure = {
    metrics_keys::kResultsMicroDatabase,
    table_names_of({&kPersons, &kPersonGroups, &kSectorNames})};
inline const InputDatabase kPopulation = {
    metrics_keys::kPopulationDatabase,
    table_names_of({&kTotalPopulation, &kAges, &kAgePopulation})};
// The residency percentile database of the hazard metrics.
inline const InputDatabase kHazardResidency = {metrics_keys::kResultsEdDatabase,
                                               table_names_of({&kResidencyPeriods})};

// The input databases besides the risk results database that a run of one exposure model may
// read, by where their names are found.
struct FurtherInputs {
  std::vector<const InputDatabase*> in_control_file;
  std::vector<const InputDatabase*> in_results_control;
};
inline const FurtherInputs kOmbrelInputs = {{&kChemicalProperties, &kCancerResidency},
                                            {&kOmbrelExposure, &kPopulation, &kHazardResidency}};
inline const FurtherInputs kPondrelInputs = {{&kChemicalProperties}, {&kPondrelExposure}};

}  // namespace metrics_inputs

// Each input table of the run as its database spells it, looked up as the database is opened;
// until then (and in tests of single steps) as named above.
struct InputTableNames {
  TableNames results;     // metrics_inputs::kResults
  TableNames chem_props;  // kChemicalProperties
  TableNames micro;       // kOmbrelExposure or kPondrelExposure
  TableNames population;  // kPopulation
  TableNames residency;   // kCancerResidency or kHazardResidency, of the database opened last
};

}  // namespace quav
