// The `control` and `times` tables of the databases that hh_risk and hh_metrics create.
#include "control_table.h"

#include <algorithm>
#include <iostream>
#include <mysql++/mysql++.h>

#include "db_connect.h"
#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// Characters of a line that a message shows; a longer line is shown by its start.
constexpr std::size_t kLineShown = 80;

std::string named_line(const ControlEntry& entry) {
  std::string text = line_text(entry);
  if (text.size() > kLineShown) text = text.substr(0, kLineShown) + " ...";
  return "line " + std::to_string(entry.line) + " \"" + text + "\"";
}

}  // namespace

const char* const kCreateTimesTable =
    "create table times (recnum tinyint unsigned not null, begtime datetime, endtime datetime, "
    "primary key (recnum))";
const char* const kInsertStartTime = "insert into times (recnum, begtime) values (1,now())";
const char* const kCreateControlTable =
    "create table control (control_info varchar(40) not null, control_value varchar(190),"
    "primary key(control_info) )";

void create_times_and_control(mysqlpp::Connection& conn) {
  mysqlpp::Query query = conn.query();
  exec_statement(query, kCreateTimesTable);
  exec_statement(query, kInsertStartTime);
  exec_statement(query, kCreateControlTable);
}

std::string control_file_row_path(const std::string& path) {
  std::string stored = path;
  std::replace(stored.begin(), stored.end(), '\\', '/');
  return stored;
}

void insert_control_row(mysqlpp::Connection& conn, const std::string& key, const std::string& value) {
  mysqlpp::Query query = conn.query();
  exec_statement(query, "insert into control values (" + sql_quote(conn, key) + "," +
                            sql_quote(conn, value) + ")");
}

std::optional<std::string> control_value(mysqlpp::Query& query, const std::string& key,
                                         const std::string& table) {
  query.reset();
  std::string escaped;
  query.escape_string(&escaped, key.data(), key.size());
  mysqlpp::StoreQueryResult result = store_statement(
      query, "Select control_value from " + table + " where control_info = '" + escaped + "' ");
  if (!result || result.num_rows() == 0) return std::nullopt;
  return std::string(result[0][0].data(), result[0][0].length());
}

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
    exec_statement(query, "update times set endtime=now() where recnum=1");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error time stamping ending time on database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

ControlTableShape created_control_table() { return {40, 190, false, {"Control File"}}; }

std::string control_lines_refused(mysqlpp::Connection& conn,
                                  const std::vector<ControlEntry>& entries,
                                  const ControlTableShape& shape) {
  if (entries.empty()) return "";
  require_connected(conn);
  const mysqlpp::StoreQueryResult names = store_statement(
      conn, shape.in_attached_database ? "select @@character_set_database, @@collation_database"
                                       : "select @@character_set_server, @@collation_server");
  const std::string charset = quote_identifier(std::string(names.at(0).at(0).data(),
                                                           names.at(0).at(0).length()));
  const std::string collation = quote_identifier(std::string(names.at(0).at(1).data(),
                                                             names.at(0).at(1).length()));
  const auto as_stored = [&](const std::string& text) {
    return "convert(" + sql_quote(conn, text) + " using " + charset + ")";
  };
  // The program's own rows are numbered 0, -1, ... before the lines 1, 2, ..., so that a line
  // that takes the key of one is told apart from a line that repeats another.
  std::string rows;
  for (std::size_t i = 0; i < shape.own_keys.size(); ++i) {
    rows += std::string(rows.empty() ? "" : " union all ") + "select -" + std::to_string(i) +
            ", " + as_stored(shape.own_keys[i]) + " collate " + collation + ", 0, 0";
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string key = as_stored(entries[i].key);
    rows += std::string(rows.empty() ? "" : " union all ") + "select " + std::to_string(i + 1) +
            ", " + key + " collate " + collation + ", char_length(" + key + "), char_length(" +
            as_stored(entries[i].value) + ")";
  }
  const mysqlpp::StoreQueryResult lines = store_statement(
      conn, "with k (n, k, key_length, value_length) as (" + rows +
                ") select b.n, b.key_length, b.value_length, (select min(a.n) from k a where "
                "a.k = b.k and a.n < b.n) from k b where b.n > 0 order by b.n");
  for (const mysqlpp::Row& row : lines) {
    const auto number = [&](int field) { return integer_field(field_text(row[field]), "n"); };
    const ControlEntry& entry = entries.at(static_cast<std::size_t>(number(0)) - 1);
    const std::string line = "Control file " + named_line(entry);
    if (static_cast<std::size_t>(number(1)) > shape.key_width) {
      return line + " has a key longer than the " + std::to_string(shape.key_width) +
             " characters the control table holds.";
    }
    if (static_cast<std::size_t>(number(2)) > shape.value_width) {
      return line + " has a value longer than the " + std::to_string(shape.value_width) +
             " characters the control table holds.";
    }
    if (row[3].is_null()) continue;
    const long long earlier = number(3);
    if (earlier <= 0) {
      return line + " has the key of the row \"" +
             shape.own_keys.at(static_cast<std::size_t>(-earlier)) +
             "\" that the program writes into the control table itself.";
    }
    return line + " repeats the key of " +
           named_line(entries.at(static_cast<std::size_t>(earlier) - 1)) +
           ": the control table holds each key once.";
  }
  return "";
}

}  // namespace quav
