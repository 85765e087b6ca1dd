// The tables hh_risk reads in each input database, named as README.md names them: each database is
// searched for them whatever letter case it gives their names (db_common/table_names.h), and
// refused when it holds one of them under two spellings.
#pragma once

#include <string>
#include <vector>

namespace quav::input_tables {

// The input inhalation database of both exposure models.
inline const std::vector<std::string> kInhalation = {
    "OutputUnits", "chemicals", "races",      "persons",  "results", "sectors", "SourceTypes",
    "Facilities",  "StudyAreas", "hsectTable", "counties", "states",  "demo_grp"};

// The input ingestion database.
inline const std::vector<std::string> kIngestion = {
    "chemical", "pathway", "cohort", "cohortpath", "realization", "ADDresults", "breastmilk"};

inline const std::vector<std::string> kChemicalProperties = {"HHBenchmark"};

// The residency period database ("ED database").
inline const std::vector<std::string> kResidencyPeriods = {"ED_data"};

}  // namespace quav::input_tables
