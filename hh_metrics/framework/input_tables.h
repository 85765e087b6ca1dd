// The tables hh_metrics reads in the databases that users and the exposure model make, named as
// README.md names them and found whatever letter case their database gives them
// (db_common/table_names.h); a database that holds one of them under two spellings is refused.
// The tables hh_risk makes (those of the risk inhalation results database, per_results) are named
// as hh_risk makes them.
#pragma once

#include <string>
#include <vector>

#include "table_names.h"

namespace quav {

namespace metrics_inputs {

// The selection tables that the user adds to the risk inhalation results database.
inline const std::vector<std::string> kSelections = {
    "sel_chemicals", "sel_SourceTypes", "sel_Facilities", "sel_StudyAreas", "sel_states"};
inline const std::vector<std::string> kChemicalProperties = {"HHBenchmark", "hheffects",
                                                             "woe_codes", "organ_codes"};
// The Pondrel model's microenvironmental database.
inline const std::vector<std::string> kPondrelExposure = {"persons", "demo_grp", "hsectTable"};
// The Ombrel population database.
inline const std::vector<std::string> kPopulation = {"TotPop", "Ages", "AgePop"};
// The residency percentile database.
inline const std::vector<std::string> kResidency = {"res_period"};

}  // namespace metrics_inputs

// Each input table of the run as its database spells it, looked up as the database is opened;
// until then (and in tests of single steps) as named above.
struct InputTableNames {
  TableNames results;     // kSelections
  TableNames chem_props;  // kChemicalProperties
  TableNames micro;       // kPondrelExposure
  TableNames population;  // kPopulation
  TableNames residency;   // kResidency, of the database opened last
};

}  // namespace quav
