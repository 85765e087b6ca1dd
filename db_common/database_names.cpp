// Database names compared the way the server compares them.
#include "database_names.h"

#include <mysql++/mysql++.h>

#include "sql_text.h"

namespace quav {

std::vector<std::string> server_folded(mysqlpp::Connection& conn,
                                       const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string select = "select ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) select += ", ";
    select += "lower(convert(" + sql_quote(conn, names[i]) + " using utf8mb3))";
  }
  const mysqlpp::StoreQueryResult result = conn.query().store(select);
  std::vector<std::string> folded;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const mysqlpp::String& field = result.at(0).at(i);
    folded.push_back(field.is_null() ? std::string() : std::string(field.data(), field.length()));
  }
  return folded;
}

bool is_system_schema(const std::string& folded) {
  for (const char* schema : {"mysql", "sys", "information_schema", "performance_schema"}) {
    if (folded == schema) return true;
  }
  return false;
}

}  // namespace quav
