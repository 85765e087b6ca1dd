// The input databases of hh_risk, each with the key that names it and the tables the runs read
// there as README.md names them: each database is searched for them whatever letter case it gives
// their names (db_common/table_names.h), and refused when it holds one of them under two
// spellings.
#pragma once

#include "risk_keys.h"
#include "table_names.h"

namespace quav {

namespace input_tables {

// The input inhalation database of both exposure models.
inline const InputDatabase kInhalation = {
    risk_keys::kMicroDatabase,
    {"OutputUnits", "chemicals", "races", "persons", "results", "sectors", "SourceTypes",
     "Facilities", "StudyAreas", "hsectTable", "counties", "states", "demo_grp"}};

// The input ingestion database.
inline const InputDatabase kIngestion = {
    risk_keys::kCohortDatabase,
    {"chemical", "pathway", "cohort", "cohortpath", "realization", "ADDresults", "breastmilk"}};

inline const InputDatabase kChemicalProperties = {risk_keys::kChemicalProperties, {"HHBenchmark"}};

// The residency period database, read back from the `control` table of the risk ingestion
// database; the ingestion run opens it itself.
inline const InputDatabase kResidencyPeriods = {risk_keys::kEdDatabase, {"ED_data"}};

}  // namespace input_tables

// The input tables of the program-wide connections as their databases spell them, looked up as
// each database is opened; the runs name them so.
struct InputTableNames {
  TableNames inhalation;  // input_tables::kInhalation
  TableNames ingestion;   // input_tables::kIngestion
  TableNames chem_props;  // input_tables::kChemicalProperties
};

}  // namespace quav
