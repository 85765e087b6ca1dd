// The databases of a run: the risk inhalation results database opened, the risk metrics database
// created afresh with its fixed tables, the control file copied into it, the connections closed.
#pragma once

#include <string>
#include <vector>

#include "control_file.h"

namespace mysqlpp {
class Connection;
}

namespace quav {

class TableNames;

// Creates the fixed tables of the risk metrics database, `times` with its start row first, in the
// database `conn` is attached to; the wrapper's exception propagates.
void create_metrics_tables(mysqlpp::Connection& conn);

// Connects g_results_conn to the database `name` and looks up there the tables the run reads
// (metrics_inputs::kResults) into `found`, refusing it when it holds one of them under two
// spellings. Returns 0 / 1 after its message.
int open_results_db(const std::string& name, TableNames& found);

// Creates the risk metrics database `name` on g_metrics_conn (an existing database of that name is
// dropped first) with its fixed tables, and leaves the connection attached to it. `entries` is the
// whole control file: a name that the run also reads, or a system database, is refused before
// anything is dropped; so is any name while a database the run reads (metrics_inputs) holds one of
// the tables the run reads there under two spellings, or cannot be checked for them. Returns 0 / 1
// after its message.
int create_metrics_db(const std::string& name, const std::vector<ControlEntry>& entries);

// Copies the control file's path and lines into the `control` table of the risk metrics database.
// Returns 0 / 1 after its message.
int load_control_file(const std::string& path, const std::vector<ControlEntry>& entries,
                      bool inhalation);

int close_databases(bool inhalation);

}  // namespace quav
