// A result read row by row as the server sends it.
#include "result_stream.h"

#include <mysql.h>
#include <poll.h>
#include <strings.h>

#include <stdexcept>

#include "connection_reserve.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

mysqlpp::Query checked_query(mysqlpp::Connection& conn) {
  require_connected(conn);
  return conn.query();
}

// Whether the server has closed the connection of a streamed result (it went away, or restarted):
// its socket says so at once, even while rows it sent before are still unread.
bool closed_by_server(const mysqlpp::UseQueryResult& result) {
  const MYSQL_RES* raw = result;
  if (raw == nullptr || raw->handle == nullptr) return true;
  pollfd fd{static_cast<int>(mysql_get_socket(raw->handle)), POLLRDHUP, 0};
  if (fd.fd < 0) return true;
  return poll(&fd, 1, 0) != 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

ResultStream::ResultStream(mysqlpp::Connection& conn, const std::string& statement)
    : conn_(conn),
      query_(checked_query(conn)),
      statement_(statement),
      result_(use_statement(query_, statement)) {}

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
    // One of the run's reserve, else a connection with the parameters this one was made with (its
    // user, password and socket).
    LentConnection second(conn_);
    if (!second->connected()) return;
    // A connection id names a session for the life of the server: once the server has closed
    // this one (it restarted, say), the id may be another session's, of the same user even. And
    // the session of the id must be running this stream's statement, so that a server other than
    // the one that sent the rows is never asked either.
    if (closed_by_server(result_)) return;
    mysqlpp::Query query = second->query();
    const mysqlpp::StoreQueryResult running = store_statement(
        query, "select query_id from information_schema.processlist where id = " +
                   std::to_string(conn_.thread_id()) +
                   " and info_binary = " + sql_quote(second, statement_));
    if (running.num_rows() != 1) return;
    // The statement by its own id, which no later statement of the session shares.
    exec_statement(query, "kill query id " + text_of(running[0][0]));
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
