// Database names compared the way the server compares them, and the control-table keys that name
// databases.
#include "database_names.h"

#include <mysql++/mysql++.h>

#include "sql_text.h"

namespace quav {

// One select with a column per name folds every name in a single round trip, and the i-th column
// of its one row is the i-th name folded.
std::vector<std::string> server_folded(mysqlpp::Connection& conn,
                                       const std::vector<std::string>& names) {
  // No select is sent for no names, since "select " with no columns is not a statement.
  if (names.empty()) return {};
  std::string select = "select ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) select += ", ";
    // Converted to utf8mb3 before lower and rtrim, so "CHEMÄ " comes back as "chemä".
    select += "rtrim(lower(convert(" + sql_quote(conn, names[i]) + " using utf8mb3)))";
  }
  const mysqlpp::StoreQueryResult result = conn.query().store(select);
  std::vector<std::string> folded;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const mysqlpp::String& field = result.at(0).at(i);
    // A NULL column is read as an empty text, so the result keeps exactly one entry per name, in
    // order.
    folded.push_back(field.is_null() ? std::string() : std::string(field.data(), field.length()));
  }
  return folded;
}

bool server_folds_names(mysqlpp::Connection& conn) {
  const mysqlpp::StoreQueryResult setting =
      conn.query().store("select @@lower_case_table_names");
  const mysqlpp::String& field = setting.at(0).at(0);
  // Only the text "0" counts as telling names apart; a NULL setting is taken as folding.
  return field.is_null() || std::string(field.data(), field.length()) != "0";
}

std::vector<std::string> server_compared(mysqlpp::Connection& conn,
                                         const std::vector<std::string>& names) {
  if (server_folds_names(conn)) return server_folded(conn, names);
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    // Only spaces are dropped from the end, so "res  " gives "res", and a name of nothing but
    // spaces gives an empty text.
    const auto last = name.find_last_not_of(' ');
    kept.push_back(last == std::string::npos ? std::string() : name.substr(0, last + 1));
  }
  return kept;
}

// Exact keys go in an in-list and the suffix in a like, joined by or. The whole is wrapped in
// parentheses so a caller can add it to other conditions with and.
std::string database_key_condition(mysqlpp::Connection& conn, const std::string& key_sql,
                                   const DatabaseKeys& keys) {
  std::string condition;
  if (!keys.names.empty()) {
    condition = key_sql + " in (";
    for (std::size_t i = 0; i < keys.names.size(); ++i) {
      condition += (i > 0 ? ", " : "") + sql_quote(conn, keys.names[i]);
    }
    condition += ")";
  }
  if (!keys.suffix.empty()) {
    if (!condition.empty()) condition += " or ";
    condition +=
        "trim(trailing ' ' from " + key_sql + ") like " + sql_quote(conn, "%" + keys.suffix);
  }
  // With neither keys nor a suffix the condition is "false", so the select finds no row rather
  // than every row.
  return condition.empty() ? "false" : "(" + condition + ")";
}

// The comparison is exact, so the caller must pass a name already folded by server_folded.
bool is_system_schema(const std::string& folded) {
  for (const char* schema : {"mysql", "sys", "information_schema", "performance_schema"}) {
    if (folded == schema) return true;
  }
  return false;
}

}  // namespace quav
