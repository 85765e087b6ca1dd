// What a run reads in the input databases of a study, declared once: each table as README.md
// names it, with the columns the run reads there. The readers compose their selects from it where
// they read a whole row, the check before the drop probes it as the run's user, and the tests
// compare it with what a run sends; each table is found whatever letter case its database gives
// it (db_common/table_names.h).
#pragma once

#include <string>
#include <vector>

#include "ctrl_keys.h"
#include "db_object.h"
#include "table_names.h"
#include "table_reads.h"

namespace verdance {

// The reads of the ER output database (named in the control file), the Cudral results database
// and the ecological effects database (named by their db_type in input_databases).
extern const std::vector<quav::TableRead> kErOutputReads;
extern const std::vector<quav::TableRead> kCudralReads;
extern const std::vector<quav::TableRead> kEffectsReads;

// The input databases with the tables that their reads name.
extern const quav::InputDatabase kErOutput;
extern const quav::InputDatabase kCudral;
extern const quav::InputDatabase kEffects;

// The columns that `reads` declares for `table`, as a select list; std::logic_error for a table it
// does not declare.
std::string DeclaredColumns(const std::vector<quav::TableRead>& reads, const std::string& table);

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
// given: the check of its reads then reports it.
bool LookUpInputTables(CDBObject& db, const std::string& database, const quav::InputDatabase& input,
                       quav::TableNames& names);

}  // namespace verdance
