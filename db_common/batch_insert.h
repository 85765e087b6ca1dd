// Rows written to one table in multi-row insert statements, for runs that write many rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

// Collects row tuples ("(1,2,'x')") behind one statement head ("insert into t (a,b,c) values ")
// and sends them in statements of up to about `max_bytes`, and at most half the server's
// max_allowed_packet (a larger statement makes the server drop the connection). Rows reach the
// table in the order they were added. On MariaDB each statement refuses a value that its column
// would alter (see kStrictStatement), whatever the table's engine and the server's mode, so that
// no row is stored other than as written. When a multi-row statement fails, its rows are sent again
// one statement each, so that every row before the failing one is written, and the failing row's
// error is raised (the wrapper's exception with the server's text); in a table without
// transactions, which keeps the rows a failed statement stored before the refused one, the rows
// are sent again from the refused one on. Over a lost connection, or when the rows the failed
// statement kept cannot be found out, the multi-row statement's own error is raised. Nothing is
// sent on destruction: call flush().
class BatchInsert {
 public:
  BatchInsert(mysqlpp::Connection& conn, std::string head, std::size_t max_bytes = 512 * 1024);

  void add(const std::string& tuple);
  void flush();
  std::size_t rows_written() const { return rows_written_; }
  // The statement sent last, as a message names it: after a raised error, the one-row statement
  // the server refused, or a multi-row statement by its first row and its number of rows.
  const std::string& last_statement() const { return last_statement_; }

 private:
  // Reads the server's packet limit and kind, before the first row.
  void prepare();
  // Whether the table keeps the rows of a failed statement (cached); nullopt when unknown.
  std::optional<bool> keeps_rows_of_failed_statement();

  mysqlpp::Connection& conn_;
  std::string head_;
  std::size_t max_bytes_;
  bool prepared_ = false;
  std::string prefix_;  // before every statement: kStrictStatement on MariaDB
  bool engine_known_ = false;
  std::optional<bool> keeps_rows_;
  std::vector<std::string> pending_;  // the tuples not yet sent
  std::size_t pending_bytes_ = 0;
  std::size_t rows_written_ = 0;
  std::string last_statement_;
};

// Runs a transaction around a stretch of writes: "start transaction" when made, "commit" on
// commit() and also when it goes out of scope without one (a failure path), so that the rows
// written before a failure stay.
class WriteTransaction {
 public:
  explicit WriteTransaction(mysqlpp::Connection& conn);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  void commit();
  // Takes back what the transaction wrote, for a failure that leaves its rows wrong.
  void rollback();

 private:
  mysqlpp::Connection& conn_;
  bool open_ = true;
};

}  // namespace quav
