// The `control` and `times` tables of the databases that hh_risk and hh_metrics create.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control_file.h"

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

// ---- the lines a `control` table takes ----

// What decides whether a `control` table takes every line of a control file: the widths of its
// columns, in characters, the collation of its key (that of a database the run creates, which
// takes the server's defaults, or of the database the connection is attached to, where the run
// makes the table afresh), and the rows the program adds to it beside the file's lines.
struct ControlTableShape {
  std::size_t key_width;
  std::size_t value_width;
  bool in_attached_database;
  std::vector<std::string> own_keys;
};

// The `control` table of the databases hh_risk and hh_metrics create, with the "Control File" row
// that both add first.
ControlTableShape created_control_table();

// Why the `control` table of `shape` would refuse one of `entries` once the run had dropped what
// it replaces, or an empty text when it takes every one: the first line, in file order, whose key
// or value is longer than its column (the programs' sessions are strict, so the server refuses
// such a row rather than cut it), or whose key the primary key takes for that of an earlier line
// or of a row the program adds itself: letters compared by the key's collation, trailing blanks
// ignored, as the server compares them there. Both lines are named, by number and text. The
// server does the comparing, so the check costs one statement of the file's size. Raises the
// wrapper's exception when the server cannot say (the caller then refuses).
std::string control_lines_refused(mysqlpp::Connection& conn,
                                  const std::vector<ControlEntry>& entries,
                                  const ControlTableShape& shape);

}  // namespace quav
