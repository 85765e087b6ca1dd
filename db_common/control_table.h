// The `control` and `times` tables of the databases that hh_risk and hh_metrics create.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control_file.h"
#include "control_lines.h"

namespace mysqlpp { class Connection; class Query; }

namespace quav {

// The statements that make the two tables and the start row of `times`, in the order they run.
extern const char* const kCreateTimesTable;
extern const char* const kInsertStartTime;
extern const char* const kCreateControlTable;

// Runs the three statements above on `conn`; the wrapper's exception propagates.
void create_times_and_control(mysqlpp::Connection& conn);

// The path as the "Control File" row stores it: every "\" turned into "/".
std::string control_file_row_path(const std::string& path);

// Executes "insert into control values ('<key>','<value>')" with both texts escaped.
void insert_control_row(mysqlpp::Connection& conn, const std::string& key, const std::string& value);

// The value stored under `key` in the `control` table that `query`'s connection is attached to,
// or none when no row holds the key; the wrapper's exception propagates. `table` is the name of
// that table as its database spells it: another program's `control` may be found under another
// letter case (table_names.h).
std::optional<std::string> control_value(mysqlpp::Query& query, const std::string& key,
                                         const std::string& table = "control");

// Reads the value stored under `key` in the `control` table (`table`, as for control_value) that
// `query`'s connection is attached to (made on a connection that is connected). Returns 0, or 1
// after its message (value left as it was).
int read_control_string(mysqlpp::Query& query, const std::string& key, std::string& value,
                        const std::string& table = "control");

// Writes the end time into row 1 of `times`. Returns 0, or 1 after its message.
int stamp_end_time(mysqlpp::Connection& conn);

}  // namespace quav
