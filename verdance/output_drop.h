// What the run knows of its output tables before it drops them: which tables the drop names (its
// own under every spelling the ER output database holds them by, and nothing else) and whether
// the run's user may make, write and read them again.
#pragma once

#include <string>
#include <vector>

#include "output_tables.h"

namespace mysqlpp { class Connection; }

namespace verdance {

// The output tables the run replaces, in the order the drop names them: times, control, Results,
// the five name tables, selectedtimes.
std::vector<const CTableDef*> ReplacedOutputTables();

// A table that the output database holds under another spelling of an output table's name (on a
// server that tells table names apart by case), with the columns that table makes.
struct OtherSpelling {
  std::string name;    // as the database holds it
  std::string output;  // the output table's own name
};

// The tables of the one drop statement: each output table under its own name, and the other
// spellings (quoted) that hold an output table of an earlier run.
struct OutputDrop {
  std::vector<std::string> names;
  std::vector<OtherSpelling> others;
};

// Finds, on `conn` (attached to the ER output database `database`), every other spelling under
// which the database holds one of the output tables, and plans the drop. A study moved from a
// server that folds names holds `results` and `tbler_venames`: those are the run's own outputs,
// dropped with the others so that they do not keep an old run's rows beside the new ones. A table
// of such a name that is not one (another list of columns, by name and in order, without regard
// to letter case, or a view) is a user's own: the reason the run refuses is returned, and the
// drop is left unplanned; an empty text otherwise. Raises the wrapper's exception when the tables
// or their columns cannot be listed.
std::string PlanOutputDrop(mysqlpp::Connection& conn, const std::string& database,
                           OutputDrop& drop);

// Why the session of `conn` may not replace the output tables of `database`: the first of the
// rights its statements use that it lacks, as table_rights_refusal words it, or an empty text.
// Asked of the database as a whole (grants on single tables are not counted): DROP, CREATE,
// INSERT, UPDATE (the end time), DELETE (the selected times of each series), INDEX (the unique
// index of Results) and CREATE TEMPORARY TABLES (the keys of the name tables); and on times,
// Results and selectedtimes, which the run reads back, SELECT. Raises as table_rights_refusal
// does.
std::string OutputRightsRefusal(mysqlpp::Connection& conn, const std::string& database);

}  // namespace verdance
