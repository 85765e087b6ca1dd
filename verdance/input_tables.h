// The input tables of the three databases of a study, named as README.md names them and found
// whatever letter case their database gives them (db_common/table_names.h).
#pragma once

#include <string>
#include <vector>

#include "db_object.h"
#include "table_names.h"

namespace verdance {

// The prepared input tables of the ER output database.
inline const std::vector<std::string> kOutputInputTables = {
    "input_databases", "tblER_VE", "tblER_Comp", "tblER_Benchmarks", "tblER_Timesteps"};
// The Cudral results database's.
inline const std::vector<std::string> kCudralTables = {"Chemicals", "Variables", "Results",
                                                       "objects"};
// The ecological effects database's.
inline const std::vector<std::string> kEffectsTables = {"tbl_receptor"};

// Each input table of the run as its database spells it; until the run looks them up (and in
// tests of single steps), every table as named above.
struct InputTables {
  quav::TableNames output;
  quav::TableNames cudral;
  quav::TableNames effects;
};
extern InputTables g_inputTables;

// Looks up the tables of `database`, on `db` (connected to it, or reaching it by name when
// `database` is not its own), into `names`. False after "Error: " and the reason when the
// database holds one of them under two spellings, or when a database of its own cannot list its
// tables. A database reached by name that cannot be listed (an unknown one) keeps the names as
// given: the check of its tables then reports it.
bool LookUpInputTables(CDBObject& db, const std::string& database,
                       const std::vector<std::string>& tables, quav::TableNames& names);

}  // namespace verdance
