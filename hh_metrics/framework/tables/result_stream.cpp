// A result read row by row as the server sends it.
#include "result_stream.h"

#include <strings.h>

#include <stdexcept>

#include "db_connect.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

namespace {

mysqlpp::Query checked_query(mysqlpp::Connection& conn) {
  require_connected(conn);
  return conn.query();
}

}  // namespace

ResultStream::ResultStream(mysqlpp::Connection& conn, const std::string& statement)
    : conn_(conn), query_(checked_query(conn)), result_(use_statement(query_, statement)) {}

ResultStream::~ResultStream() {
  if (ended_) return;
  // Read on to the error that ends an interrupted result: only the rows the server had sent. A
  // stream that cannot be interrupted reads the rest of its rows instead.
  interrupt();
  while (result_.fetch_raw_row() != nullptr) {
  }
}

void ResultStream::interrupt() noexcept {
  try {
    // A connection with the parameters this one was made with (its user, password and socket).
    mysqlpp::Connection second(conn_);
    if (second.connected()) second.query().exec("kill query " + std::to_string(conn_.thread_id()));
  } catch (const std::exception&) {
    // The rest of the rows is read.
  }
}

int ResultStream::find(const char* name) const {
  for (std::size_t i = 0; i < result_.num_fields(); ++i) {
    if (strcasecmp(result_.field(static_cast<unsigned int>(i)).name(), name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool ResultStream::has_column(const char* name) const { return find(name) >= 0; }

ResultStream::Column ResultStream::column(const char* name) const {
  const int position = find(name);
  if (position < 0) throw std::logic_error(std::string("a result without the column ") + name);
  return {position, name};
}

ResultStream::Column ResultStream::column_at(int position, const char* name) const {
  if (position < 0 || static_cast<std::size_t>(position) >= result_.num_fields()) {
    throw std::logic_error("a result of " + std::to_string(result_.num_fields()) +
                           " columns read at column " + std::to_string(position + 1) + " (" +
                           name + ")");
  }
  return {position, name};
}

bool ResultStream::next() {
  row_ = result_.fetch_raw_row();
  if (row_ == nullptr) {
    ended_ = true;
    if (conn_.errnum() != 0) throw mysqlpp::BadQuery(conn_.error(), conn_.errnum());
    return false;
  }
  lengths_ = result_.fetch_lengths();
  return true;
}

long long ResultStream::integer(Column c) const { return integer_field(text(c), c.name); }

int ResultStream::whole(Column c) const { return int_of(text(c), c.name); }

double ResultStream::real(Column c) const { return real_field(text(c), c.name); }

KeyColumns::KeyColumns(const ResultStream& rows, bool pondrel, const char* chemical_group)
    : pondrel(pondrel),
      group{rows.column(pondrel ? "state_id" : "StudyAreaID"),
            rows.column(pondrel ? "county_id" : "FacilityID"),
            rows.column(pondrel ? "urban_rural_id" : "SourceTypeID")},
      source_type(rows.column("SourceTypeID")),
      hsect(rows.column("hsect")),
      gender(rows.column("gender")),
      race(rows.column("RaceID")),
      chemical(rows.column("chemical_num")),
      chemical_group(rows.column(chemical_group)),
      value(rows.column("risk_value")) {}

}  // namespace quav
