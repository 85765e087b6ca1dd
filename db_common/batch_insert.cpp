// Rows written to one table in multi-row insert statements, for runs that write many rows.
#include "batch_insert.h"

#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include <algorithm>
#include <utility>

#include "db_connect.h"
#include "failed_inserts.h"
#include "field_readers.h"
#include "lock_wait.h"

namespace quav {

namespace {

// Whether the session of `conn` is in a transaction; nullopt when the server cannot say, with
// `unknown_variable` set when it has no such variable.
std::optional<bool> session_in_transaction(mysqlpp::Connection& conn, bool* unknown_variable) {
  try {
    const mysqlpp::StoreQueryResult result = conn.query().store("select @@in_transaction");
    const FieldText text = result.num_rows() == 1 ? field_text(result[0][0]) : std::nullopt;
    const auto value = text ? parse_integer(*text) : std::nullopt;
    if (value) return *value != 0;
  } catch (const mysqlpp::BadQuery& e) {
    if (unknown_variable != nullptr && e.errnum() == ER_UNKNOWN_SYSTEM_VARIABLE) {
      *unknown_variable = true;
    }
  } catch (const mysqlpp::Exception&) {
  }
  return std::nullopt;
}

// The first row of a statement run on `conn`, for the look-ups after a failed statement.
FirstRow first_row_on(mysqlpp::Connection& conn) {
  return [&conn](const std::string& sql) {
    std::vector<std::optional<std::string>> fields;
    const mysqlpp::StoreQueryResult result = conn.query().store(sql);
    if (result.num_rows() == 0) return fields;
    for (std::size_t i = 0; i < result.num_fields(); ++i) {
      const FieldText text = field_text(result[0][i]);
      fields.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
    }
    return fields;
  };
}

}  // namespace

BatchInsert::BatchInsert(mysqlpp::Connection& conn, std::string head, std::size_t max_bytes)
    : conn_(conn), head_(std::move(head)), max_bytes_(max_bytes) {}

void BatchInsert::prepare() {
  require_connected(conn_);
  last_statement_ = "select @@max_allowed_packet";
  const mysqlpp::StoreQueryResult result = conn_.query().store(last_statement_);
  const FieldText text = result.num_rows() == 1 ? field_text(result[0][0]) : std::nullopt;
  const auto packet = text ? parse_integer(*text) : std::nullopt;
  if (!packet || *packet <= 0) {
    throw mysqlpp::BadQuery("The server's max_allowed_packet could not be read");
  }
  last_statement_.clear();
  max_bytes_ = std::min(max_bytes_, static_cast<std::size_t>(*packet) / 2);
  if (is_mariadb_version(conn_.server_version())) prefix_ = kStrictStatement;
  prepared_ = true;
}

std::optional<bool> BatchInsert::in_transaction() {
  if (transaction_unknown_) return std::nullopt;
  return session_in_transaction(conn_, &transaction_unknown_);
}

std::optional<bool> BatchInsert::keeps_rows_of_failed_statement() {
  if (!engine_known_) {
    keeps_rows_ = quav::keeps_rows_of_failed_statement(first_row_on(conn_), insert_table(head_));
    engine_known_ = true;
  }
  return keeps_rows_;
}

void BatchInsert::add(const std::string& tuple) {
  if (!prepared_) prepare();
  if (!pending_.empty() &&
      prefix_.size() + head_.size() + pending_bytes_ + tuple.size() > max_bytes_) {
    flush();
  }
  pending_.push_back(tuple);
  pending_bytes_ += tuple.size() + 1;
}

void BatchInsert::flush() {
  if (pending_.empty()) return;
  require_connected(conn_);
  std::vector<std::string> rows;
  rows.swap(pending_);
  pending_bytes_ = 0;
  std::string statement = prefix_ + head_;
  statement.reserve(prefix_.size() + head_.size() + max_bytes_);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) statement += ',';
    statement += rows[i];
  }
  last_statement_ = describe_rows(head_ + rows.front(), rows.size());
  // Whether the statement goes in a transaction, which a failure may take back whole. A statement
  // of one row is never sent again, so it needs no answer.
  const std::optional<bool> in_transaction_before =
      rows.size() > 1 ? in_transaction() : std::optional<bool>(false);
  mysqlpp::Query query = conn_.query();
  std::optional<mysqlpp::BadQuery> failure;
  try {
    query.exec(statement);
    rows_written_ += rows.size();
    return;
  } catch (const mysqlpp::BadQuery& e) {
    failure = named_failure(e, last_statement_);
  }
  // Over a lost connection the rows cannot go one at a time either, and the error that counts is
  // the one of the statement that met the loss. A deadlock took back the session's transaction
  // (in autocommit, the statement): the server chose this session to give way, and in a
  // transaction rows sent again would go in without the rows written before them.
  if (rows.size() == 1 || connection_lost(failure->errnum()) ||
      deadlock_victim(failure->errnum())) {
    throw *failure;
  }
  // A table with transactions took the failed statement back whole; one without kept the rows
  // before the refused one. The rows the statement did not store are sent again one at a time,
  // so that the rows before the refused one are written and its own error is the one reported.
  // The diagnostics are read first: the next statement on a table clears them.
  const auto refused =
      refused_row(first_row_on(conn_), static_cast<unsigned int>(failure->errnum()));
  // A failure that ended the transaction the rows went in (a lock wait timeout under
  // innodb_rollback_on_timeout) took back the rows written in it before: nothing is sent again.
  if (!in_transaction_before) throw *failure;
  if (*in_transaction_before && in_transaction() != true) throw *failure;
  const auto keeps = keeps_rows_of_failed_statement();
  if (!keeps) throw *failure;
  std::size_t first = 0;
  if (*keeps) {
    if (!refused || *refused > rows.size()) throw *failure;
    first = *refused - 1;
    rows_written_ += first;
  }
  for (std::size_t i = first; i < rows.size(); ++i) {
    last_statement_ = head_ + rows[i];
    naming_statement(last_statement_, [&] { query.exec(prefix_ + last_statement_); });
    ++rows_written_;
  }
}

bool transaction_taken_back(mysqlpp::Connection& conn, int errnum) {
  if (deadlock_victim(errnum)) return true;
  return session_in_transaction(conn, nullptr) != true;
}

WriteTransaction::WriteTransaction(mysqlpp::Connection& conn) : conn_(conn) {
  require_connected(conn_);
  exec_statement(conn_, "start transaction");
}

WriteTransaction::~WriteTransaction() {
  if (!open_) return;
  try {
    commit();
  } catch (const mysqlpp::Exception&) {
    // Already on a failure path; the failure being reported is the one that counts.
  }
}

void WriteTransaction::rollback() {
  if (!open_) return;
  open_ = false;
  exec_statement(conn_, "rollback");
}

void WriteTransaction::commit() {
  if (!open_) return;
  open_ = false;
  exec_statement(conn_, "commit");
}

}  // namespace quav
