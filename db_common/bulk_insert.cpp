// Rows written through one prepared insert statement whose values are bound as arrays and sent
// together (the client library's bulk execution).
#include "bulk_insert.h"

#include <mysql.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "failed_inserts.h"
#include "field_readers.h"
#include "lock_wait.h"

namespace quav {

namespace {
// What one value adds to an execution's packet at most, besides a text's own bytes: its
// indicator and its number, or its length.
constexpr std::size_t kValueBytes = 10;

// The first row of a statement run on `mysql` (blocking), for the look-ups of the writer.
FirstRow first_row(MYSQL* mysql) {
  return [mysql](const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
      throw std::runtime_error(mysql_error(mysql));
    }
    std::vector<std::optional<std::string>> fields;
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> result(mysql_store_result(mysql),
                                                                   mysql_free_result);
    if (!result) {
      if (mysql_field_count(mysql) != 0) throw std::runtime_error(mysql_error(mysql));
      return fields;
    }
    const MYSQL_ROW row = mysql_fetch_row(result.get());
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    if (row == nullptr) return fields;
    for (unsigned int i = 0; i < mysql_num_fields(result.get()); ++i) {
      fields.push_back(row[i] ? std::optional<std::string>(std::string(row[i], lengths[i]))
                              : std::nullopt);
    }
    return fields;
  };
}

}  // namespace

bool bulk_execution_offered(MYSQL* mysql) {
  unsigned long capabilities = 0;
  unsigned long extended = 0;
  if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0 ||
      mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0) {
    return false;
  }
  // The extended capabilities hold the upper half of the 64 capability bits, and count only for a
  // server that does not speak as MySQL does.
  return (capabilities & CLIENT_MYSQL) == 0 &&
         (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

BulkInsert::BulkInsert(const DbCredentials& credentials, const std::string& database,
                       const std::string& table, std::vector<Column> columns,
                       std::size_t rows_per_execute)
    : table_(table),
      head_("insert into " + table + " ("),
      columns_(std::move(columns)),
      rows_per_execute_(rows_per_execute == 0 ? 1 : rows_per_execute) {
  for (Block& block : blocks_) block.columns.resize(columns_.size());
  // Executions are started without waiting for their end; the other calls still block.
  if (!mysql_.open(LentHandle::Kind::kBulk, credentials, database)) {
    if (!mysql_) throw BulkInsertError("Out of memory making a database connection", "");
    fail(mysql_error(mysql_.get()), "");
  }
  bulk_offered_ = bulk_execution_offered(mysql_.get());
  std::optional<long long> packet;
  try {
    const auto row = first_row(mysql_.get())("select @@max_allowed_packet");
    if (row.size() == 1 && row[0]) packet = parse_integer(*row[0]);
  } catch (const std::runtime_error& e) {
    fail(e.what(), "");
  }
  if (!packet || *packet <= 0) fail("The server's max_allowed_packet could not be read", "");
  max_bytes_ = static_cast<std::size_t>(*packet) / 2;
  std::string marks;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    head_ += (i > 0 ? ", " : "") + columns_[i].name;
    marks += i > 0 ? ", ?" : "?";
  }
  head_ += ") values (";
  const std::string statement = head_ + marks + ")";
  stmt_.reset(mysql_stmt_init(mysql_.get()));
  if (!stmt_) fail(mysql_error(mysql_.get()), statement);
  if (mysql_stmt_prepare(stmt_.get(), statement.data(), statement.size()) != 0) {
    // Preparing opens the table: it waits while another session changes the table's definition.
    fail(lock_wait_text(mysql_stmt_error(stmt_.get()),
                        static_cast<int>(mysql_stmt_errno(stmt_.get())), statement),
         statement);
  }
}

BulkInsert::~BulkInsert() {
  // The statement and the connection must not be closed under an execution in flight.
  if (!in_flight_) return;
  try {
    clear(blocks_[filling_]);
    complete();
  } catch (const BulkInsertError&) {
    // A refusal on the way out was reported by whoever ended the writing, or is not wanted.
  }
}

void BulkInsert::CloseStatement::operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }

void BulkInsert::fail(const std::string& what, const std::string& statement) {
  throw BulkInsertError(what, statement);
}

// ---------------------------------------------------------------------------------------------
// Rows

void BulkInsert::add_integer(long long value) {
  Block& block = blocks_[filling_];
  block.columns[next_column_++].integers.push_back(value);
  block.bytes += kValueBytes;
}

void BulkInsert::add_real(double value) {
  Block& block = blocks_[filling_];
  block.columns[next_column_++].reals.push_back(value);
  block.bytes += kValueBytes;
}

void BulkInsert::add_text(std::string_view value) {
  Block& block = blocks_[filling_];
  block.bytes += kValueBytes + value.size();
  ColumnValues& column = block.columns[next_column_++];
  column.text_starts.push_back(column.text.size());
  column.text.append(value);
}

void BulkInsert::end_row() {
  next_column_ = 0;
  Block& block = blocks_[filling_];
  if (++block.rows >= rows_per_execute_ || block.bytes >= max_bytes_) send();
}

void BulkInsert::flush() {
  send();
  complete();
}

// ---------------------------------------------------------------------------------------------
// Executions

void BulkInsert::bind(Block& block, std::size_t first, std::size_t count) {
  std::vector<MYSQL_BIND> binds(columns_.size());
  std::memset(binds.data(), 0, sizeof(MYSQL_BIND) * binds.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    ColumnValues& column = block.columns[c];
    MYSQL_BIND& bind = binds[c];
    switch (columns_[c].kind) {
      case Kind::kInteger:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = column.integers.data() + first;
        break;
      case Kind::kReal:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = column.reals.data() + first;
        break;
      case Kind::kText:
        // Texts are bound as one pointer and one length per row.
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = column.text_pointers.data() + first;
        bind.length = column.text_lengths.data() + first;
        break;
    }
  }
  unsigned int rows = static_cast<unsigned int>(count);
  if (mysql_stmt_attr_set(stmt_.get(), STMT_ATTR_ARRAY_SIZE, &rows) != 0 ||
      mysql_stmt_bind_param(stmt_.get(), binds.data()) != 0) {
    fail(mysql_stmt_error(stmt_.get()), "");
  }
}

void BulkInsert::send() {
  complete();
  Block& block = blocks_[filling_];
  if (block.rows == 0) return;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    ColumnValues& column = block.columns[c];
    if (columns_[c].kind != Kind::kText) continue;
    column.text_pointers.clear();
    column.text_lengths.clear();
    for (std::size_t r = 0; r < block.rows; ++r) {
      const std::size_t start = column.text_starts[r];
      const std::size_t end = r + 1 < block.rows ? column.text_starts[r + 1] : column.text.size();
      column.text_pointers.push_back(column.text.data() + start);
      column.text_lengths.push_back(static_cast<unsigned long>(end - start));
    }
  }
  bind(block, 0, block.rows);
  status_ = mysql_stmt_execute_start(&result_, stmt_.get());
  // The block is sent whole before the caller goes on, so that the server stores it meanwhile;
  // what is left is waiting for the server's answer.
  while ((status_ & MYSQL_WAIT_WRITE) != 0) {
    status_ = mysql_stmt_execute_cont(&result_, stmt_.get(), wait(status_));
  }
  in_flight_ = true;
  filling_ = 1 - filling_;
}

int BulkInsert::wait(int status) {
  pollfd fd{};
  fd.fd = mysql_get_socket(mysql_.get());
  if (status & MYSQL_WAIT_READ) fd.events |= POLLIN;
  if (status & MYSQL_WAIT_WRITE) fd.events |= POLLOUT;
  if (status & MYSQL_WAIT_EXCEPT) fd.events |= POLLPRI;
  int timeout = -1;
  if (status & MYSQL_WAIT_TIMEOUT) {
    timeout = static_cast<int>(mysql_get_timeout_value_ms(mysql_.get()));
  }
  int ready = 0;
  do {
    ready = poll(&fd, 1, timeout);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return MYSQL_WAIT_TIMEOUT;
  // A failed poll, or a connection closed or in error: the library meets it on its next read or
  // write and reports it.
  if (ready < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
  }
  int what = 0;
  if (fd.revents & POLLIN) what |= MYSQL_WAIT_READ;
  if (fd.revents & POLLOUT) what |= MYSQL_WAIT_WRITE;
  if (fd.revents & POLLPRI) what |= MYSQL_WAIT_EXCEPT;
  return what;
}

void BulkInsert::complete() {
  if (!in_flight_) return;
  while (status_ != 0) status_ = mysql_stmt_execute_cont(&result_, stmt_.get(), wait(status_));
  in_flight_ = false;
  Block& block = blocks_[1 - filling_];
  if (result_ == 0) {
    rows_written_ += block.rows;
    clear(block);
    return;
  }
  // A table with transactions took the failed execution back whole; one without kept the rows
  // before the refused one. The rows the execution did not store are sent again one at a time, so
  // that the rows before a refused one are written and its own error is the one reported. The rows
  // added since come after the refused one and are dropped; when no row is refused (the execution
  // failed for a passing reason, a lock wait say), they stay to be sent.
  const std::string what = mysql_stmt_error(stmt_.get());
  const unsigned int errnum = mysql_stmt_errno(stmt_.get());
  if (deadlock_victim(static_cast<int>(errnum))) {
    // The server chose this session to give way: the execution is not sent again.
    const std::string statement = describe_rows(row_statement(block, 0), block.rows);
    clear(block);
    clear(blocks_[filling_]);
    fail(lock_wait_text(what, static_cast<int>(errnum), statement), statement);
  }
  const auto refused = refused_row(first_row(mysql_.get()), errnum);
  if (!engine_known_) {
    keeps_rows_ = keeps_rows_of_failed_statement(first_row(mysql_.get()), table_);
    engine_known_ = true;
  }
  std::size_t first = 0;
  if (keeps_rows_ && *keeps_rows_ && refused && *refused <= block.rows) {
    first = *refused - 1;
    rows_written_ += first;
  } else if (!keeps_rows_ || *keeps_rows_) {
    // Which rows the table kept cannot be found out (a lost connection, say).
    const std::string statement = describe_rows(row_statement(block, 0), block.rows);
    clear(block);
    clear(blocks_[filling_]);
    fail(lock_wait_text(what, static_cast<int>(errnum), statement), statement);
  }
  for (std::size_t r = first; r < block.rows; ++r) {
    bind(block, r, 1);
    if (mysql_stmt_execute(stmt_.get()) != 0) {
      const std::string refusal = mysql_stmt_error(stmt_.get());
      const unsigned int refused_errnum = mysql_stmt_errno(stmt_.get());
      const std::string statement = row_statement(block, r);
      clear(block);
      clear(blocks_[filling_]);
      fail(lock_wait_text(refusal, static_cast<int>(refused_errnum), statement), statement);
    }
    ++rows_written_;
  }
  clear(block);
}

std::string BulkInsert::row_statement(const Block& block, std::size_t row) {
  std::string statement = head_;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (c > 0) statement += ", ";
    const ColumnValues& column = block.columns[c];
    switch (columns_[c].kind) {
      case Kind::kInteger:
        append_integer(statement, column.integers[row]);
        break;
      case Kind::kReal:
        append_real(statement, column.reals[row]);
        break;
      case Kind::kText: {
        std::string escaped(2 * column.text_lengths[row] + 1, '\0');
        escaped.resize(mysql_real_escape_string(
            mysql_.get(), escaped.data(), column.text_pointers[row], column.text_lengths[row]));
        statement += "'" + escaped + "'";
        break;
      }
    }
  }
  return statement + ")";
}

void BulkInsert::clear(Block& block) {
  for (auto& column : block.columns) {
    column.integers.clear();
    column.reals.clear();
    column.text.clear();
    column.text_starts.clear();
  }
  block.rows = 0;
  block.bytes = 0;
  if (&block == &blocks_[filling_]) next_column_ = 0;
}

}  // namespace quav
