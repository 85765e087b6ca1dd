// The input databases of hh_metrics, each with the key that names it and the tables the run reads
// there as README.md names them, found whatever letter case their database gives them
// (db_common/table_names.h), those hh_risk made included; a database that holds one of them under
// two spellings is refused. The openers and the check before the risk metrics database is replaced
// both take them from here.
#pragma once

#include <vector>

#include "metrics_keys.h"
#include "table_names.h"

namespace quav {

namespace metrics_inputs {

// ---- named in hh_metrics' own control file ----

// The risk inhalation results database: hh_risk's tables, and the selection tables the user adds.
inline const InputDatabase kResults = {
    metrics_keys::kMicroDatabase,
    {"control", "times", "chemicals", "Races", "SourceTypes", "cancer_risk", "noncancer_risk", "sectors",
     "Facilities", "StudyAreas", "states", "counties", "demo_grp", "sel_chemicals",
     "sel_SourceTypes", "sel_Facilities", "sel_StudyAreas", "sel_states"}};
inline const InputDatabase kChemicalProperties = {
    metrics_keys::kChemicalProperties, {"HHBenchmark", "hheffects", "woe_codes", "organ_codes"}};
// The residency percentile database of the cancer metrics (read back from the risk metrics
// database's `control` table, where the control file is copied).
inline const InputDatabase kCancerResidency = {metrics_keys::kEdDatabase, {"res_period"}};

// ---- named in the risk results database's `control` table ----

// The microenvironmental database: the Ombrel model's per_results, which hh_risk made there, or the
// Pondrel model's own tables.
inline const InputDatabase kOmbrelExposure = {metrics_keys::kResultsMicroDatabase, {"per_results"}};
inline const InputDatabase kPondrelExposure = {metrics_keys::kResultsMicroDatabase,
                                               {"persons", "demo_grp", "hsectTable"}};
// The Ombrel population database.
inline const InputDatabase kPopulation = {metrics_keys::kPopulationDatabase,
                                          {"TotPop", "Ages", "AgePop"}};
// The residency percentile database of the hazard metrics.
inline const InputDatabase kHazardResidency = {metrics_keys::kResultsEdDatabase, {"res_period"}};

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
