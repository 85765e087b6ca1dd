// The `control` and `times` tables of the databases that hh_risk and hh_metrics create.
#include "control_table.h"

#include <algorithm>
#include <iostream>
#include <mysql++/mysql++.h>

#include "db_connect.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

const char* const kCreateTimesTable =
    "create table times (recnum tinyint unsigned not null, begtime datetime, endtime datetime, "
    "primary key (recnum))";
const char* const kInsertStartTime = "insert into times (recnum, begtime) values (1,now())";
// The primary key on control_info makes the server refuse a second row with a key it compares as
// equal; the test suite catches this as mysqlpp::BadQuery.
const char* const kCreateControlTable =
    "create table control (control_info varchar(40) not null, control_value varchar(190),"
    "primary key(control_info) )";

// The order matters: row 1 of `times` must exist before stamp_end_time updates it. An exception
// from any statement skips the statements after it, leaving the tables made so far in place.
void create_times_and_control(mysqlpp::Connection& conn) {
  mysqlpp::Query query = conn.query();
  exec_statement(query, kCreateTimesTable);
  exec_statement(query, kInsertStartTime);
  exec_statement(query, kCreateControlTable);
}

// For example, "C:\runs\hh.txt" is stored as "C:/runs/hh.txt"; a path without backslashes is
// returned as it was.
std::string control_file_row_path(const std::string& path) {
  std::string stored = path;
  std::replace(stored.begin(), stored.end(), '\\', '/');
  return stored;
}

void insert_control_row(mysqlpp::Connection& conn, const std::string& key, const std::string& value) {
  mysqlpp::Query query = conn.query();
  // With no column list, the key goes into control_info and the value into control_value, in the
  // order kCreateControlTable declares them.
  exec_statement(query, "insert into control values (" + sql_quote(conn, key) + "," +
                            sql_quote(conn, value) + ")");
}

std::optional<std::string> control_value(mysqlpp::Query& query, const std::string& key,
                                         const std::string& table) {
  // Clears any text left on the reused query from an earlier statement, so the select is not
  // appended to it.
  query.reset();
  std::string escaped;
  query.escape_string(&escaped, key.data(), key.size());
  mysqlpp::StoreQueryResult result = store_statement(
      query, "Select control_value from " + table + " where control_info = '" + escaped + "' ");
  // No matching row gives none, not an empty string. The primary key allows at most one row per
  // key, so the first row is the only one.
  if (!result || result.num_rows() == 0) return std::nullopt;
  return std::string(result[0][0].data(), result[0][0].length());
}

// Not found and a failed query both return 1; only the message on stderr tells them apart.
int read_control_string(mysqlpp::Query& query, const std::string& key, std::string& value,
                        const std::string& table) {
  try {
    if (const std::optional<std::string> found = control_value(query, key, table)) {
      value = *found;
      return 0;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error retrieving value from control file for " << key << std::endl;
    // A lock that another session held too long is named, with the statement that waited for it.
    if (const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&e);
        bad != nullptr && lock_wait_timed_out(bad->errnum())) {
      std::cerr << e.what() << std::endl;
    }
    return 1;
  }
  std::cerr << "Failed to find value in control file for " << key << std::endl;
  return 1;
}

int stamp_end_time(mysqlpp::Connection& conn) {
  try {
    require_connected(conn);
    mysqlpp::Query query = conn.query();
    // When no row has recnum 1, nothing is updated and 0 is still returned.
    exec_statement(query, "update times set endtime=now() where recnum=1");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error time stamping ending time on database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav
