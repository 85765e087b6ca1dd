// What a failed insert leaves in its table, for the writers that send many rows in one statement
// or execution: whether the table's engine took the statement back, and which row the server
// refused. Also the setting under which the server refuses a value it would otherwise alter.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

// Under the server's default mode a value that a column cannot hold (a text too long, a number out
// of range, a NULL for a not-null column) is refused only in a table with transactions; in one
// without (MyISAM, Aria, MEMORY) the second and later rows of a statement are stored altered, with
// a warning. STRICT_ALL_TABLES refuses such a value in every table, so that no row is stored other
// than as written. This form adds to the mode in force and takes nothing from it; every session
// of the programs has it already (kStrictSession), and a writer puts it before each statement so
// that it holds on any connection it is given (MariaDB's form):
inline constexpr const char* kStrictStatement =
    "set statement sql_mode = concat(@@sql_mode, ',STRICT_ALL_TABLES') for ";

// Whether a connection's server version is MariaDB's, which knows kStrictStatement.
bool is_mariadb_version(std::string_view server_version);

// Runs a select on the writer's connection and returns the fields of its first row (nullopt for
// NULL), or an empty list when it returns none; raises on a failed statement.
using FirstRow = std::function<std::vector<std::optional<std::string>>(const std::string&)>;

// The table that an insert statement's head names ("insert into `db`.t (a, b) values " gives
// "`db`.t"), as written; empty when the head names none.
std::string insert_table(std::string_view head);

// Whether a statement on `table` that fails part way keeps the rows it stored before the failing
// one: true for an engine without transactions, false for one that takes the whole statement
// back. nullopt when it cannot be found out.
std::optional<bool> keeps_rows_of_failed_statement(const FirstRow& first_row,
                                                   const std::string& table);

// The row, counted from 1, of the statement or execution just failed with error `errnum` that the
// server refused, from the server's diagnostics; nullopt when they do not say (a server without
// row numbers in its diagnostics, an error of no row). Must run before any other statement on the
// connection.
std::optional<std::size_t> refused_row(const FirstRow& first_row, unsigned int errnum);

// Names a multi-row statement in a message without its every row: the head and the first row,
// then how many rows it held.
std::string describe_rows(const std::string& first_row_statement, std::size_t rows);

}  // namespace quav
