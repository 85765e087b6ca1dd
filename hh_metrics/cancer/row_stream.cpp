// A result read row by row as the server sends it.
#include "row_stream.h"

#include "db_connect.h"
#include "lock_wait.h"

namespace quav::cancer {

namespace {
mysqlpp::Query checked_query(mysqlpp::Connection& conn) {
  // Checked before the query is made, so query_ is only ever built on a connected connection.
  require_connected(conn);
  return conn.query();
}
}  // namespace

// query_ is declared before result_, so it is built first, and use_statement can then run on it.
RowStream::RowStream(mysqlpp::Connection& conn, const std::string& statement)
    : conn_(conn), query_(checked_query(conn)), result_(use_statement(query_, statement)) {}

bool RowStream::next() {
  row_ = result_.fetch_raw_row();
  // A null row means either the end of the result or a failure; errnum tells the two apart.
  if (row_ == nullptr) {
    if (conn_.errnum() != 0) throw mysqlpp::BadQuery(conn_.error(), conn_.errnum());
    return false;
  }
  // Lengths belong to the current row, so they are fetched again with each row.
  lengths_ = result_.fetch_lengths();
  return true;
}

FieldText RowStream::text(int column) const {
  // Valid only after next() has returned true.
  return field_text(row_[column], lengths_[column]);
}

long long RowStream::integer(int column, const char* name) const {
  return integer_field(text(column), name);
}

double RowStream::real(int column, const char* name) const {
  return real_field(text(column), name);
}

}  // namespace quav::cancer
