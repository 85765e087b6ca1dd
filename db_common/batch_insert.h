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
// are sent again from the refused one on. Nothing is sent again, and the multi-row statement's
// own error is raised (named by its first row and its number of rows), when the failure took
// back more than the statement: a deadlock, or any failure after which the session is no longer
// in the transaction the statement went in (a lock wait timeout under the server's
// innodb_rollback_on_timeout); the rows written earlier in that transaction are gone with it, and
// rows sent again would be written alone, outside it. So too over a lost connection, or when the
// rows the failed statement kept, or the session's transaction, cannot be found out. Nothing is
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
  // Whether the session is in a transaction now; nullopt when the server cannot say (cached).
  std::optional<bool> in_transaction();
  // Whether the table keeps the rows of a failed statement (cached); nullopt when unknown.
  std::optional<bool> keeps_rows_of_failed_statement();

  mysqlpp::Connection& conn_;
  std::string head_;
  std::size_t max_bytes_;
  bool prepared_ = false;
  std::string prefix_;  // before every statement: kStrictStatement on MariaDB
  bool engine_known_ = false;
  std::optional<bool> keeps_rows_;
  bool transaction_unknown_ = false;  // the server has no @@in_transaction (MySQL)
  std::vector<std::string> pending_;  // the tuples not yet sent
  std::size_t pending_bytes_ = 0;
  std::size_t rows_written_ = 0;
  std::string last_statement_;
};

// Whether the failure `errnum` of a statement sent in a transaction that the caller opened took
// that transaction back whole, with every row written in it: a deadlock, or any failure after which
// the session is no longer in a transaction (a lock wait timeout under the server's
// innodb_rollback_on_timeout). Then nothing may be sent again: the rows would go in alone, outside
// the transaction, and its commit would commit nothing. Asks the server after any other failure;
// true when it cannot say (a lost connection, a server without @@in_transaction). Call it before
// any statement that would open a transaction.
bool transaction_taken_back(mysqlpp::Connection& conn, int errnum);

// Runs a transaction around a stretch of writes: "start transaction" when made, "commit" on
// commit() and also when it goes out of scope without one (a failure path), so that the rows
// written before a failure stay. A caller whose statement fails in it asks
// transaction_taken_back before it writes on: after a failure that took the transaction back
// there is nothing left to commit, and the step fails.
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
