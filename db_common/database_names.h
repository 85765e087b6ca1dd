// Database names compared the way the server compares them, for the programs that drop and create
// databases by name, and the keys of `control` tables under which a run finds such names.
#pragma once

#include <string>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

// Each name as the server folds database names under lower_case_table_names: every letter of
// Unicode, not only ASCII ones ("CHEMÄ" is the database "chemä"), so the folding is left to the
// server; trailing blanks are dropped, as the server's comparisons of texts drop them (it holds no
// database name that ends in a blank). A name the server cannot hold folds to "?" or to an empty
// text, and may then match another such name, which only refuses more. Raises the wrapper's
// exception on a failed query.
std::vector<std::string> server_folded(mysqlpp::Connection& conn,
                                       const std::vector<std::string>& names);

// Whether the server folds the names of databases and tables (lower_case_table_names 1 or 2), so
// that a name in any letter case finds the one it holds; false where it tells them apart by case
// (0, the default on Linux). Raises the wrapper's exception on a failed query.
bool server_folds_names(mysqlpp::Connection& conn);

// Each name as the server tells databases apart: folded as above where it folds their names
// (lower_case_table_names 1 or 2), as given otherwise (0: "Res" and "res" are two databases);
// trailing blanks dropped either way. For a check that two names are one database, where folding
// more would take two databases for one. Raises the wrapper's exception on a failed query.
std::vector<std::string> server_compared(mysqlpp::Connection& conn,
                                         const std::vector<std::string>& names);

// The keys under which a run reads the name of a database from a `control` table: the keys it
// looks up, and, unless `suffix` is empty, every key that ends in `suffix` (a plain text) before
// its trailing blanks.
struct DatabaseKeys {
  std::vector<std::string> names;
  std::string suffix;
};

// The SQL condition that the key `key_sql` (a column of a `control` table, or an expression with a
// collation) is one of `keys` as the server compares it there: letters folded by that collation,
// trailing blanks ignored. For a select on a `control` table that exists.
std::string database_key_condition(mysqlpp::Connection& conn, const std::string& key_sql,
                                   const DatabaseKeys& keys);

// True for a folded name of one of the server's own schemas, which no run may replace: the server
// may not restart without them.
bool is_system_schema(const std::string& folded);

}  // namespace quav
