// Pieces of SQL text built from data: quoted string values, quoted identifiers and numbers.
#include "sql_text.h"

#include "db_connect.h"

#include <cmath>
#include <mysql++/dbdriver.h>
#include <mysql++/mysql++.h>
#include <sstream>
#include <stdexcept>

namespace quav {

std::string sql_quote(mysqlpp::Connection& conn, const std::string& value) {
  require_connected(conn);
  mysqlpp::Query query = conn.query();
  return sql_quote(query, value);
}

std::string sql_quote(mysqlpp::Query& query, const std::string& value) {
  std::string escaped;
  query.escape_string(&escaped, value.data(), value.size());
  return "'" + escaped + "'";
}

void append_sql_quote(mysqlpp::Connection& conn, std::string& out, std::string_view value) {
  require_connected(conn);
  const std::size_t start = out.size();
  // The client library needs room for every character escaped, plus its terminating zero.
  out.resize(start + 2 * value.size() + 3);
  out[start] = '\'';
  const std::size_t written =
      conn.driver()->escape_string(&out[start + 1], value.data(), value.size());
  out[start + 1 + written] = '\'';
  out.resize(start + written + 2);
}

std::string quote_identifier(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

std::string sql_real(double value) {
  if (!std::isfinite(value)) throw std::domain_error("a value that is not a finite number");
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace quav
