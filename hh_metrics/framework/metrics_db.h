// The databases of a run: the risk inhalation results database opened, the risk metrics database
// created afresh with its fixed tables, the control file copied into it, the connections closed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "control_file.h"
#include "table_names.h"

namespace mysqlpp {
class Connection;
}

namespace quav {

struct DatabaseKeys;

// Creates the fixed tables of the risk metrics database, `times` with its start row first, in the
// database `conn` is attached to; the wrapper's exception propagates.
void create_metrics_tables(mysqlpp::Connection& conn);

// Connects g_results_conn to the database `name` and looks up there the tables the run reads
// (metrics_inputs::kResults) into `found`, refusing it when it holds one of them under two
// spellings. Returns 0 / 1 after its message.
int open_results_db(const std::string& name, TableNames& found);

// A risk results database that the control file names, with the tables the run reads there as it
// spells them, looked up once for every check made before the drop, and why those tables refuse
// the run (two spellings, or a database whose tables cannot be listed); empty when they do not.
struct ResultsDatabase {
  std::string name;
  TableNames tables;
  std::string refusal;
};

// The values stored under `keys` in the `control` table of `db`, the keys compared as the server
// compares them there. None when the database or its `control` table does not exist: it names
// nothing the run could read. Raises the wrapper's exception when the table cannot be read.
std::vector<std::string> results_control_values(mysqlpp::Connection& server,
                                                const ResultsDatabase& db,
                                                const DatabaseKeys& keys);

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

// A check of the run made just before the drop, on g_metrics_conn (attached to no database), with
// the input databases as the checks before it looked them up. Returns 0, or 1 after its message.
using BeforeReplacing =
    std::function<int(mysqlpp::Connection& server, const CheckedInputs& checked)>;

// Creates the risk metrics database `name` on g_metrics_conn (an existing database of that name is
// dropped first) with its fixed tables, and leaves the connection attached to it. `entries` is the
// whole control file: a name that the run also reads, or a system database, is refused before
// anything is dropped; so is any name while a database the run reads (metrics_inputs) holds one of
// the tables the run reads there under two spellings, or cannot be checked for them.
// `before_replacing`, when given, runs once the name is checked and claimed, just before the drop;
// its status other than 0 ends the step there. Returns 0 / 1 after its message.
int create_metrics_db(const std::string& name, const std::vector<ControlEntry>& entries,
                      const BeforeReplacing& before_replacing = {});

// Copies the control file's path and lines into the `control` table of the risk metrics database.
// Returns 0 / 1 after its message.
int load_control_file(const std::string& path, const std::vector<ControlEntry>& entries,
                      bool inhalation);

int close_databases(bool inhalation);

}  // namespace quav
