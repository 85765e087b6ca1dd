// The `control` and `times` tables of the databases that hh_risk and hh_metrics create.
#include "control_table.h"

#include <algorithm>
#include <iostream>
#include <mysql++/mysql++.h>

#include "db_connect.h"
#include "sql_text.h"

namespace quav {

const char* const kCreateTimesTable =
    "create table times (recnum tinyint unsigned not null, begtime datetime, endtime datetime, "
    "primary key (recnum))";
const char* const kInsertStartTime = "insert into times (recnum, begtime) values (1,now())";
const char* const kCreateControlTable =
    "create table control (control_info varchar(40) not null, control_value varchar(190),"
    "primary key(control_info) )";

void create_times_and_control(mysqlpp::Connection& conn) {
  mysqlpp::Query query = conn.query();
  query.exec(kCreateTimesTable);
  query.exec(kInsertStartTime);
  query.exec(kCreateControlTable);
}

std::string control_file_row_path(const std::string& path) {
  std::string stored = path;
  std::replace(stored.begin(), stored.end(), '\\', '/');
  return stored;
}

void insert_control_row(mysqlpp::Connection& conn, const std::string& key, const std::string& value) {
  mysqlpp::Query query = conn.query();
  query.exec("insert into control values (" + sql_quote(conn, key) + "," + sql_quote(conn, value) +
             ")");
}

int read_control_string(mysqlpp::Query& query, const std::string& key, std::string& value) {
  try {
    query.reset();
    std::string escaped;
    query.escape_string(&escaped, key.data(), key.size());
    query << "Select control_value from control where control_info = '" << escaped << "' ";
    mysqlpp::StoreQueryResult result = query.store();
    if (result && result.num_rows() > 0) {
      value = std::string(result[0][0].data(), result[0][0].length());
      return 0;
    }
  } catch (const mysqlpp::Exception&) {
    std::cerr << "Error retrieving value from control file for " << key << std::endl;
    return 1;
  }
  std::cerr << "Failed to find value in control file for " << key << std::endl;
  return 1;
}

int stamp_end_time(mysqlpp::Connection& conn) {
  try {
    require_connected(conn);
    mysqlpp::Query query = conn.query();
    query.exec("update times set endtime=now() where recnum=1");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error time stamping ending time on database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav
