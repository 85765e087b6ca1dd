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

// The head of the messages that refuse the risk metrics database a run would replace.
inline constexpr char kMetricsDbOpenError[] = "Error opening output risk metrics database: ";

// Creates the fixed tables of the risk metrics database, `times` with its start row first, in the
// database `conn` is attached to; the wrapper's exception propagates.
void create_metrics_tables(mysqlpp::Connection& conn);

// Connects g_results_conn to the database `name` and looks up there the tables the run reads
// (metrics_inputs::kResults) into `found`, refusing it when it holds one of them under two
// spellings. Returns 0 / 1 after its message.
int open_results_db(const std::string& name, TableNames& found);

// The checks of a run made just before the drop of the risk metrics database `name`, on
// g_metrics_conn (attached to no database). Returns 0, or 1 after the refusal.
using BeforeReplacing = std::function<int(mysqlpp::Connection& server, const std::string& name)>;

// Creates the risk metrics database `name` on g_metrics_conn (an existing database of that name is
// dropped first) with its fixed tables, and leaves the connection attached to it. `checks` runs
// once the connection is made, just before the drop; its status other than 0 ends the step there,
// and the previous database stays as it was. After them, and as refusing, the rights the run's
// statements use in the database are asked for, and the connections the run holds at once are
// opened (connection_reserve.h, run_connections.h): `program` are the program's own that the run
// uses, those a later line of the control file connects included (opened here, attached there).
// Returns 0 / 1 after its message.
int create_metrics_db(const std::string& name, const BeforeReplacing& checks,
                      const std::vector<mysqlpp::Connection*>& program);

// Copies the control file's path and lines into the `control` table of the risk metrics database.
// Returns 0 / 1 after its message.
int load_control_file(const std::string& path, const std::vector<ControlEntry>& entries,
                      bool inhalation);

int close_databases(bool inhalation);

}  // namespace quav
