// Rows written to one table in multi-row insert statements, for runs that write many rows.
#include "batch_insert.h"

#include <mysql++/mysql++.h>
#include <utility>

#include "db_connect.h"

namespace quav {

BatchInsert::BatchInsert(mysqlpp::Connection& conn, std::string head, std::size_t max_bytes)
    : conn_(conn), head_(std::move(head)), max_bytes_(max_bytes) {}

void BatchInsert::add(const std::string& tuple) {
  if (!pending_.empty() && head_.size() + pending_bytes_ + tuple.size() > max_bytes_) flush();
  pending_.push_back(tuple);
  pending_bytes_ += tuple.size() + 1;
}

void BatchInsert::flush() {
  if (pending_.empty()) return;
  require_connected(conn_);
  std::vector<std::string> rows;
  rows.swap(pending_);
  pending_bytes_ = 0;
  std::string& statement = last_statement_;
  statement = head_;
  statement.reserve(head_.size() + max_bytes_);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) statement += ',';
    statement += rows[i];
  }
  mysqlpp::Query query = conn_.query();
  try {
    query.exec(statement);
    rows_written_ += rows.size();
    return;
  } catch (const mysqlpp::BadQuery& e) {
    // Over a lost connection the rows cannot go one at a time either, and the error that counts is
    // the one of the statement that met the loss.
    if (rows.size() == 1 || connection_lost(e.errnum())) throw;
  }
  // A refused multi-row statement writes none of its rows: send them one at a time so that the
  // rows before the refused one are written and its own error is the one reported.
  for (const auto& row : rows) {
    last_statement_ = head_ + row;
    query.exec(last_statement_);
    ++rows_written_;
  }
}

WriteTransaction::WriteTransaction(mysqlpp::Connection& conn) : conn_(conn) {
  require_connected(conn_);
  conn_.query().exec("start transaction");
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
  conn_.query().exec("rollback");
}

void WriteTransaction::commit() {
  if (!open_) return;
  open_ = false;
  conn_.query().exec("commit");
}

}  // namespace quav
