// The databases that a control file names, directly or in the `control` tables of the risk results
// databases it names, looked up before the risk metrics database is replaced: that database may be
// none of them, and none may hold a table the run reads there under two spellings.
#pragma once

#include <string>
#include <vector>

#include "control_file.h"
#include "table_names.h"

namespace mysqlpp {
class Connection;
}

namespace quav {

class ControlFileLines;

// A risk results database that the control file names, looked up once for every check made before
// the drop: the tables the run reads there as it spells them, and why those tables refuse the run
// (two spellings, or a database whose tables cannot be listed; empty when they do not); and the
// databases its `control` table names.
struct ResultsDatabase {
  std::string name;
  TableNames tables;
  std::string refusal;

  // The values of the rows of its `control` table whose keys name a database (one of
  // metrics_keys::results_control_keys(), or any other key that ends in "database"), as the server
  // compares keys there; none when the database or its `control` table does not exist.
  std::vector<std::string> naming;
  // The rows under the keys of results_control_keys(), each with the keys it is stored under.
  struct KeyedRow {
    std::string value;
    std::vector<bool> under;  // for each of results_control_keys()
  };
  std::vector<KeyedRow> keyed;
  std::string unreadable;  // the server's text when its `control` table cannot be read

  // The databases it names under `key`, one of results_control_keys().
  std::vector<std::string> named(const std::string& key) const;
};

// The risk results databases of the control file's "micro database" lines, in file order, each
// looked up on `server`, its `control` table read in two statements.
std::vector<ResultsDatabase> named_results_databases(mysqlpp::Connection& server,
                                                     const std::vector<ControlEntry>& entries);

// The risk results database the run opens, among `results`: that of the last "micro database"
// line read while the run is switched on, as the entry acts on the lines; one of no name when
// there is none.
ResultsDatabase opened_results_database(const std::vector<ControlEntry>& entries,
                                        const std::vector<ResultsDatabase>& results);

// Why the run may not drop `name`, or an empty text: it is a system database, or one that the run
// reads, as `lines` and the `control` tables of `results` name them; or a `control` table of them
// cannot be read, so that what it names is unknown. Raises the wrapper's exception when the server
// cannot compare the names.
std::string protected_reason(mysqlpp::Connection& server, const std::string& name,
                             const ControlFileLines& lines,
                             const std::vector<ResultsDatabase>& results);

// A further input database of the run (named in the control file, or in the `control` table of a
// risk results database) with its tables as it spells them.
struct LookedUpInput {
  std::string name;
  const InputDatabase* input;
  TableNames tables;
};

// The input databases that the checks before the drop looked up: the risk results database the
// run opens (the last "micro database" line read while the run is switched on; an empty name when
// there is none) and every further input database named.
struct CheckedInputs {
  ResultsDatabase opened;
  std::vector<LookedUpInput> further;

  // The tables of `input` in the database `name` as looked up; nullptr when it was not named.
  const TableNames* tables_of(const InputDatabase& input, const std::string& name) const;
};

// Why the run may not replace the risk metrics database for the sake of its inputs: a database the
// run reads that holds one of the tables it reads there under two spellings, which the run would
// refuse only later, when it opens that database, or one that cannot be checked for them (what
// cannot be read is refused). The databases are those of metrics_inputs: the risk results
// databases of the control file, and the further ones that `lines` and they name for the run's
// exposure model, which are added to `further` as they are looked up.
std::string ambiguous_inputs(mysqlpp::Connection& server, ControlFileLines& lines,
                             const std::vector<ResultsDatabase>& results,
                             std::vector<LookedUpInput>& further);

}  // namespace quav
