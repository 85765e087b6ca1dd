// The rights a run needs on the tables of a database it makes or writes into, found out before it
// replaces anything: a run that may drop the previous results but not make the new ones would
// otherwise lose them.
#pragma once

#include <string>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

enum class TableRight {
  kSelect,
  kInsert,
  kUpdate,
  kDelete,
  kCreate,
  kDrop,
  kAlter,
  kIndex,
  kCreateTemporary,  // CREATE TEMPORARY TABLES, a right on the database alone
};

// The privilege's name as grant statements and the server's messages give it ("CREATE TEMPORARY
// TABLES").
const char* privilege_name(TableRight right);

// A table name that no grant names: a probe on it finds the rights that the session holds on
// every table of a database (its global and database grants, database name patterns and roles
// included), which are those that count for the database itself (create database, drop database)
// and for tables a run makes there.
inline constexpr const char* kAnyTable = "quav right probe";

// Which of `rights` the session of `conn` lacks on table `table` of database `database`, neither
// of which need exist. Each right is asked of the server by a statement that it checks for that
// right and then refuses, or finds nothing to do, whatever the table holds (a select, insert,
// update or delete of no row, a table, temporary table or index with a column named twice, a rename
// of the table to itself for DROP, which that statement checks with ALTER, CREATE and INSERT: DROP is named only
// when those three are held). Nothing is made, changed or dropped. Raises the wrapper's exception
// when the server refuses a probe for any other reason (a read-only server, a lost connection), so
// that the caller refuses what it cannot know.
std::vector<TableRight> lacking_table_rights(mysqlpp::Connection& conn, const std::string& database,
                                             const std::string& table,
                                             const std::vector<TableRight>& rights);

// Why the session may not `what` (e.g. "make study_risk"): "User u@h may not make study_risk: it
// lacks the CREATE and INSERT privileges there." (its account as the server names it) for the rights of lacking_table_rights, or an
// empty text when it lacks none. Raises as lacking_table_rights does.
std::string table_rights_refusal(mysqlpp::Connection& conn, const std::string& database,
                                 const std::string& table, const std::vector<TableRight>& rights,
                                 const std::string& what);

// Why the session may not read the columns `columns` of table `table` (as the database spells
// it) of database `database`, an input a run reads after it has replaced its outputs, or an empty
// text when it may:
//  - "The database d holds no table t." when the server holds no table of that name there;
//  - "The table t of d holds no column c." ("no columns a and b") for columns it lacks;
//  - table_rights_refusal's text for the SELECT privilege, "User u@h may not read the table t of
//    d: it lacks the SELECT privilege there.", when the session may read no column of it, and
//    "User u@h may not read the column c of the table t of d: it lacks the SELECT privilege
//    there." ("the columns a and b") when a column grant leaves some out.
// Asked by one select of every column that returns no row (the columns one at a time only when it
// fails, to name them); with no column, by a select of none, for a run that reads rows alone. Like
// the run's own reads it opens the table, so it waits for a table that another session has
// locked, and raises then, or for any failure other than those above (a view whose tables are
// gone, a lost connection), as lacking_table_rights does.
std::string read_refusal(mysqlpp::Connection& conn, const std::string& database,
                         const std::string& table, const std::vector<std::string>& columns);

// read_refusal of no column: whether the session may read the table at all.
std::string table_read_refusal(mysqlpp::Connection& conn, const std::string& database,
                               const std::string& table);

// The text that opens every statement read_refusal sends, so that a test that reads the server's
// log of statements can tell the check from the run's own reads.
inline constexpr const char* kReadCheckMark = "select /* read check */ ";

}  // namespace quav
