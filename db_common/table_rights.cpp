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

std::string table_rights_refusal(mysqlpp::Connection& conn, const std::string& database,
                                 const std::string& table, const std::vector<TableRight>& rights,
                                 const std::string& what) {
  const std::vector<TableRight> lacking = lacking_table_rights(conn, database, table, rights);
  if (lacking.empty()) return "";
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

std::string table_read_refusal(mysqlpp::Connection& conn, const std::string& database,
                               const std::string& table) {
  require_connected(conn);
  switch (probe_outcome(conn, probe(TableRight::kSelect, qualified(database, table)))) {
    case ProbeOutcome::kChecked:
      return "";
    case ProbeOutcome::kNoSuchTable:
      return "The database " + database + " holds no table " + table + ".";
    case ProbeOutcome::kRefused:
      break;
  }
  return table_rights_refusal(conn, database, table, {TableRight::kSelect},
                              "read the table " + table + " of " + database);
}

}  // namespace quav
