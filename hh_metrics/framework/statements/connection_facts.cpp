// What the calculators read off a connection.
#include "connection_facts.h"

#include "db_connect.h"
#include "lock_wait.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

std::string quoted_attached_database(mysqlpp::Connection& conn) {
  return quote_identifier(attached_database(conn));
}

// Puts `before` ahead of the name; when attached_database throws a mysqlpp::Exception the result
// is empty, without `before` either.
std::string naming_attached_database(mysqlpp::Connection& conn, const std::string& before) {
  try {
    return before + attached_database(conn);
  } catch (const mysqlpp::Exception&) {
    return "";
  }
}

// Stores the statement's result and reads the first field of its first row as an integer; a result
// with no row is a FieldError, not a count of zero.
long long count_of(mysqlpp::Connection& conn, const std::string& statement) {
  require_connected(conn);
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, statement);
  if (rows.num_rows() == 0) throw FieldError("the count returned no row");
  return integer_field(field_text(rows[0][0]), "count(*)");
}

}  // namespace quav
