// Opening the input databases of hh_risk and creating its two results databases.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control_file.h"
#include "control_lines.h"
#include "db_connect.h"
#include "table_names.h"

namespace mysqlpp { class Connection; }

namespace quav {

int open_cohort_db(const std::string& name);
int open_micro_db(const std::string& name);

// Whether the server lists a database of exactly this name. Asked on the results connection being
// made, so that the check never disturbs an input connection. When the listing fails it answers
// true, so that the creation refuses rather than risk an existing database.
bool database_exists(mysqlpp::Connection& conn, const std::string& name);

// A results database is claimed, every one of the control file's before any is replaced: the
// connection of its run is made, the name is checked (not empty, not a database the file names
// for anything else nor one of the server's own), the run lock on the name is taken, and without
// "overwrite output database" a database the server holds under the name is refused ("Database
// Already exists!!!"). Returns 0 / 1 after its message; nothing has been dropped or made.
int claim_cohort_risk_db(const std::string& name);
int claim_micro_risk_db(const std::string& name);

// Claims, on the inhalation results connection, the `per_results` table that an Ombrel run (by
// its "micro model" `model`, as the run reads it back) rebuilds in input inhalation database
// `input`: a second run from the same input would drop it while this one reads it, and an
// hh_metrics run that reads it would meet it half built. `rebuilt` tells whether the run claimed
// it (false for a Pondrel run, which leaves the table alone). Returns 0, or 1 after a message that
// names `input` and the run in the way.
int claim_per_results(const std::optional<std::string>& model, const std::string& input,
                      bool& rebuilt);

// Compares the control file's `lines` on `conn`, a connection of the claimed results databases,
// as the `control` table of a results database will take them (compare_control_lines), before any
// of them is replaced; the table also gets the row "Control File" with the file's `path` and, in
// the inhalation database, "model name" from the run. `names` are the keys whose lines the run
// reads back. Returns 0, or 1 after "ERROR! " and why when the server cannot compare them.
int compare_control_file(mysqlpp::Connection& conn, const std::vector<ControlEntry>& lines,
                         const std::string& path, bool inhalation,
                         const std::vector<std::string>& names, ControlLineComparison& compared);

// Refuses, before anything is dropped, a claimed results database that the run's user may not
// make and fill: the CREATE, INSERT, UPDATE, DELETE, INDEX, ALTER and SELECT privileges on its
// tables, and DROP when `overwrite` (table_rights.h). Returns 0, or 1 after "Error creating risk
// ingestion database. " / "Error creating risk inhalation database. " and what the user lacks.
int check_cohort_risk_rights(const std::string& name, bool overwrite);
int check_micro_risk_rights(const std::string& name, bool overwrite);

// The same for the per_results table that the run rebuilds in input inhalation database `input`
// (DROP, CREATE, ALTER, INSERT, UPDATE, SELECT and INDEX), asked on the inhalation results
// connection. Returns 0, or 1 after "Error creating per_results table in input database. " and
// what the user lacks.
int check_per_results_rights(const std::string& input);

// Attaches `conn` to the residency period database `name` (the "ED database" that the ingestion
// run reads back from `control`) and looks its table ED_data up into `tables`. Returns 0, or 1
// after "ED database not specified in control file. " for an empty name, or "Error connecting to
// residency period database. " and the server's text or the reason it is refused (a database
// that holds ED_data under two spellings).
int open_residency_period_db(const DbCredentials& credentials, const std::string& name,
                             mysqlpp::Connection& conn, TableNames& tables);

// Drops, on `conn`, every table of the results databases `names` (those that exist), and
// `per_results` of input inhalation database `per_results_db` unless it is empty, in one
// statement, which takes the locks of all of them before it drops any: a table that another
// session holds (a user reading the last results, or per_results, in an open transaction) ends the
// run with every one as it was. Returns 0 / 1 after its message.
int drop_results_tables(mysqlpp::Connection& conn, const std::vector<std::string>& names,
                        const std::string& per_results_db);

// Create the claimed results database `name` with its fixed tables, dropping it first when
// `overwrite` ("overwrite output database" was in force at its line), and leave its connection
// attached to it. Return 0 / 1.
int create_cohort_risk_db(const std::string& name, bool overwrite);
int create_micro_risk_db(const std::string& name, bool overwrite);

// Makes the `chemicals` table that both runs create take whole the CAS numbers of the input's
// `cas_table` (read through `input`) and, when the chemical properties database is open (`props`),
// the names of its `benchmark_table` (HHBenchmark); without it no name is read, and the first
// benchmark lookup says so. The table names are those the databases hold. Raises the wrapper's
// exception.
void widen_chemicals(mysqlpp::Connection& results, mysqlpp::Connection& input,
                     const std::string& cas_table, mysqlpp::Connection& props,
                     const std::string& benchmark_table);

}  // namespace quav
