// The rights a run needs on the tables of a database, asked of the server by statements that
// change nothing.
#include "table_rights.h"

#include <algorithm>
#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include "db_connect.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// The statement that asks for `right` on table `t` (a qualified, quoted name). Each is refused or
// does nothing whether or not the table exists: a table that exists keeps its rows and columns.
std::string probe(TableRight right, const std::string& t) {
  switch (right) {
    case TableRight::kSelect:
      return "select 1 from " + t + " where false";
    case TableRight::kInsert:
      return "insert into " + t + " select 1 from dual where false";
    case TableRight::kUpdate:
      return "update " + t + " set n = 1 where false";
    case TableRight::kDelete:
      return "delete from " + t + " where false";
    case TableRight::kCreate:
      return "create table " + t + " (n int, n int)";
    case TableRight::kDrop:
      return "rename table " + t + " to " + t;
    case TableRight::kAlter:
      return "alter table " + t + " add column n int, add column n int";
    case TableRight::kIndex:
      return "create index quav_right_probe on " + t + " (n, n)";
    case TableRight::kCreateTemporary:
      return "create temporary table " + t + " (n int, n int)";
  }
  return "";
}

const char* name_of(TableRight right) {
  switch (right) {
    case TableRight::kSelect: return "SELECT";
    case TableRight::kInsert: return "INSERT";
    case TableRight::kUpdate: return "UPDATE";
    case TableRight::kDelete: return "DELETE";
    case TableRight::kCreate: return "CREATE";
    case TableRight::kDrop: return "DROP";
    case TableRight::kAlter: return "ALTER";
    case TableRight::kIndex: return "INDEX";
    case TableRight::kCreateTemporary: return "CREATE TEMPORARY TABLES";
  }
  return "";
}

// What the server made of a probe: it ran, or failed for what the probe is built to meet (a
// column named twice or missing, a table that exists); it refused the right; or it found no such
// table or database, after it had checked the right.
enum class ProbeOutcome { kChecked, kRefused, kNoSuchTable };

// Raises the wrapper's exception for any other failure.
ProbeOutcome probe_outcome(mysqlpp::Connection& conn, const std::string& statement) {
  try {
    // Stored: the select returns an empty result, which must be read before the next statement.
    mysqlpp::Query query = conn.query();
    store_statement(query, statement);
    return ProbeOutcome::kChecked;
  } catch (const mysqlpp::BadQuery& e) {
    switch (e.errnum()) {
      case ER_DBACCESS_DENIED_ERROR:
      case ER_TABLEACCESS_DENIED_ERROR:
      case ER_COLUMNACCESS_DENIED_ERROR:
        return ProbeOutcome::kRefused;
      case ER_NO_SUCH_TABLE:
      case ER_BAD_DB_ERROR:
      case ER_BAD_TABLE_ERROR:
        return ProbeOutcome::kNoSuchTable;
      case ER_DUP_FIELDNAME:
      case ER_BAD_FIELD_ERROR:
      case ER_KEY_COLUMN_DOES_NOT_EXIST:
      case ER_TABLE_EXISTS_ERROR:
      case ER_WRONG_VALUE_COUNT_ON_ROW:
        return ProbeOutcome::kChecked;
      default:
        throw;
    }
  }
}

// Whether the server checked the right and went on, whether or not the table exists.
bool granted(mysqlpp::Connection& conn, const std::string& statement) {
  return probe_outcome(conn, statement) != ProbeOutcome::kRefused;
}

std::string qualified(const std::string& database, const std::string& table) {
  return quote_identifier(database) + "." + quote_identifier(table);
}

bool has(const std::vector<TableRight>& rights, TableRight right) {
  return std::find(rights.begin(), rights.end(), right) != rights.end();
}

}  // namespace

const char* privilege_name(TableRight right) { return name_of(right); }

std::vector<TableRight> lacking_table_rights(mysqlpp::Connection& conn, const std::string& database,
                                             const std::string& table,
                                             const std::vector<TableRight>& rights) {
  require_connected(conn);
  const std::string t = qualified(database, table);
  std::vector<TableRight> lacking;
  for (TableRight right : rights) {
    if (right == TableRight::kDrop) continue;
    if (!granted(conn, probe(right, t))) lacking.push_back(right);
  }
  if (!has(rights, TableRight::kDrop)) return lacking;
  // The rename checks ALTER, CREATE and INSERT with DROP: it tells of DROP only when they are held.
  for (TableRight with : {TableRight::kAlter, TableRight::kCreate, TableRight::kInsert}) {
    if (has(lacking, with) || (!has(rights, with) && !granted(conn, probe(with, t)))) {
      return lacking;
    }
  }
  if (!granted(conn, probe(TableRight::kDrop, t))) lacking.push_back(TableRight::kDrop);
  return lacking;
}

namespace {

// "User u@h may not <what>: it lacks the <privileges> there.", the account as the server names it.
std::string refusal_text(mysqlpp::Connection& conn, const std::string& what,
                         const std::vector<TableRight>& lacking) {
  std::string names;
  for (std::size_t i = 0; i < lacking.size(); ++i) {
    if (i > 0) names += i + 1 == lacking.size() ? " and " : ", ";
    names += name_of(lacking[i]);
  }
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult account = store_statement(query, "select current_user()");
  const mysqlpp::String& user = account.at(0).at(0);
  return "User " + std::string(user.data(), user.length()) + " may not " + what + ": it lacks the " +
         names + (lacking.size() == 1 ? " privilege" : " privileges") + " there.";
}

}  // namespace

std::string table_rights_refusal(mysqlpp::Connection& conn, const std::string& database,
                                 const std::string& table, const std::vector<TableRight>& rights,
                                 const std::string& what) {
  const std::vector<TableRight> lacking = lacking_table_rights(conn, database, table, rights);
  return lacking.empty() ? "" : refusal_text(conn, what, lacking);
}

namespace {

// What the server made of a read, which names columns the table must hold: it ran; it found no
// such table or database; the table lacks a column; the session may not read a column, or the
// table at all.
enum class ReadOutcome { kRead, kNoSuchTable, kNoSuchColumn, kColumnRefused, kTableRefused };

// What the server makes of a read of `columns` (none: a read of rows alone) of table `t`, a
// qualified, quoted name. Raises the wrapper's exception for any other failure.
ReadOutcome read_outcome(mysqlpp::Connection& conn, const std::string& t,
                          const std::vector<std::string>& columns) {
  std::string list;
  for (const std::string& column : columns) {
    list += (list.empty() ? "" : ", ") + quote_identifier(column);
  }
  try {
    mysqlpp::Query query = conn.query();
    store_statement(query, kReadCheckMark + (list.empty() ? "1" : list) + " from " + t +
                               " limit 0");
    return ReadOutcome::kRead;
  } catch (const mysqlpp::BadQuery& e) {
    switch (e.errnum()) {
      case ER_COLUMNACCESS_DENIED_ERROR:
        return ReadOutcome::kColumnRefused;
      case ER_DBACCESS_DENIED_ERROR:
      case ER_TABLEACCESS_DENIED_ERROR:
        return ReadOutcome::kTableRefused;
      case ER_NO_SUCH_TABLE:
      case ER_BAD_DB_ERROR:
        return ReadOutcome::kNoSuchTable;
      case ER_BAD_FIELD_ERROR:
        return ReadOutcome::kNoSuchColumn;
      default:
        throw;
    }
  }
}

// "c" or "columns a, b and c".
std::string named_columns(const std::vector<std::string>& columns) {
  std::string names;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) names += i + 1 == columns.size() ? " and " : ", ";
    names += columns[i];
  }
  return (columns.size() == 1 ? "column " : "columns ") + names;
}

}  // namespace

std::string read_refusal(mysqlpp::Connection& conn, const std::string& database,
                         const std::string& table, const std::vector<std::string>& columns) {
  require_connected(conn);
  const std::string t = qualified(database, table);
  const std::string of = " of the table " + table + " of " + database;
  const std::string whole = "read the table " + table + " of " + database;
  switch (read_outcome(conn, t, columns)) {
    case ReadOutcome::kRead:
      return "";
    case ReadOutcome::kNoSuchTable:
      return "The database " + database + " holds no table " + table + ".";
    case ReadOutcome::kTableRefused:
      return refusal_text(conn, whole, {TableRight::kSelect});
    default:
      break;
  }
  // One column at a time, to name those the table lacks, then those the session may not read.
  std::vector<std::string> missing;
  std::vector<std::string> refused;
  for (const std::string& column : columns) {
    switch (read_outcome(conn, t, {column})) {
      case ReadOutcome::kNoSuchColumn: missing.push_back(column); break;
      case ReadOutcome::kColumnRefused: refused.push_back(column); break;
      case ReadOutcome::kTableRefused: return refusal_text(conn, whole, {TableRight::kSelect});
      default: break;
    }
  }
  if (!missing.empty()) {
    return "The table " + table + " of " + database + " holds no " + named_columns(missing) + ".";
  }
  if (refused.empty()) {
    // Each column alone may be read; the server refused them together for a reason of its own.
    throw mysqlpp::BadQuery("The read of the " + named_columns(columns) + of +
                            " is refused, though each of them may be read alone.");
  }
  return refusal_text(conn, "read the " + named_columns(refused) + of, {TableRight::kSelect});
}

std::string table_read_refusal(mysqlpp::Connection& conn, const std::string& database,
                               const std::string& table) {
  return read_refusal(conn, database, table, {});
}

}  // namespace quav
