// Pieces of SQL text built from data: quoted string values, quoted identifiers and numbers.
#pragma once

#include <string>
#include <string_view>

namespace mysqlpp {
class Connection;
class Query;
}  // namespace mysqlpp

namespace quav {

// A string value as a single-quoted SQL literal, escaped by the connection's client library.
// Raises the wrapper's exception when `conn` is not connected.
std::string sql_quote(mysqlpp::Connection& conn, const std::string& value);

// The same through a query object, for the steps that are handed a query rather than a connection;
// the query's connection must be connected.
std::string sql_quote(mysqlpp::Query& query, const std::string& value);

// Appends `value` to `out` as sql_quote writes it, without making a query object: for writers that
// quote millions of values a run. Raises the wrapper's exception when `conn` is not connected.
void append_sql_quote(mysqlpp::Connection& conn, std::string& out, std::string_view value);

// A database or table name as a back-quoted identifier (a back-quote inside is doubled).
std::string quote_identifier(const std::string& name);

// A real number as the programs write it into statements: six significant digits, the default form
// of an output stream (one millionth is "1e-06"). Throws std::domain_error for NaN or infinity,
// which must never reach a statement.
std::string sql_real(double value);

}  // namespace quav
