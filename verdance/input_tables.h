// The input databases of a study, each with the key that names it and the tables the run reads
// there as README.md names them, found whatever letter case their database gives them
// (db_common/table_names.h).
#pragma once

#include <string>

#include "ctrl_keys.h"
#include "db_object.h"
#include "table_names.h"

namespace verdance {

// The ER output database, named in the control file, with its prepared input tables.
inline const quav::InputDatabase kErOutput = {
    keys::kOutputDatabase,
    {"input_databases", "tblER_VE", "tblER_Comp", "tblER_Benchmarks", "tblER_Timesteps"}};
// The Cudral results and ecological effects databases, named by their db_type in
// input_databases.
inline const quav::InputDatabase kCudral = {"cudral",
                                            {"Chemicals", "Variables", "Results", "objects"}};
inline const quav::InputDatabase kEffects = {"effects", {"tbl_receptor"}};

// Each input table of the run as its database spells it; until the run looks them up (and in
// tests of single steps), every table as named above.
struct InputTables {
  quav::TableNames output;   // kErOutput
  quav::TableNames cudral;   // kCudral
  quav::TableNames effects;  // kEffects
};
extern InputTables g_inputTables;

// Looks up the tables of `input` in `database`, on `db` (connected to it, or reaching it by name
// when `database` is not its own), into `names`. False after "Error: " and the reason when the
// database holds one of them under two spellings, or when a database of its own cannot list its
// tables. A database reached by name that cannot be listed (an unknown one) keeps the names as
// given: the check of its tables then reports it.
bool LookUpInputTables(CDBObject& db, const std::string& database, const quav::InputDatabase& input,
                       quav::TableNames& names);

}  // namespace verdance
