// Rows written through one prepared insert statement whose values are bound as arrays and sent
// together (the client library's bulk execution), for runs that write millions of rows: the
// server parses no SQL text per row and no value needs escaping.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "connection_reserve.h"
#include "db_connect.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_stmt MYSQL_STMT;

namespace quav {

// A refused row or a failed connection: the server's text, and for a refused row the row as the
// one-row insert statement that says the same.
class BulkInsertError : public std::runtime_error {
 public:
  BulkInsertError(const std::string& what, std::string statement)
      : std::runtime_error(what), statement_(std::move(statement)) {}
  const std::string& statement() const { return statement_; }

 private:
  std::string statement_;
};

// Whether the server of `mysql`, a connected handle, offers bulk execution, which is MariaDB's own:
// a MySQL server does not.
bool bulk_execution_offered(MYSQL* mysql);

// Rows wait in a block; a full block is sent as one execution, and while the server stores it the
// caller goes on filling the next block (the connection is the client library's non-blocking one,
// so no thread is started). At most one execution is in flight: sending a block first waits for
// the one before it. Each execution is one statement, committed on its own. The session refuses a
// value that its column would alter (kStrictSession), whatever the table's engine and the
// server's mode, so that no row is stored other than as written.
class BulkInsert {
 public:
  enum class Kind { kInteger, kReal, kText };
  struct Column {
    std::string name;
    Kind kind;
  };

  // Opens a connection of its own to `database` (the run's reserve lends one, LentHandle; else
  // it is made as connect_to makes one, with the client section of the option files) and
  // prepares "insert into <table> (<columns>) values (?, ...)". The table name is placed as
  // given. Raises BulkInsertError.
  // An execution carries at most rows_per_execute rows and stays within half the server's
  // max_allowed_packet: a larger packet makes the server drop the connection.
  BulkInsert(const DbCredentials& credentials, const std::string& database,
             const std::string& table, std::vector<Column> columns,
             std::size_t rows_per_execute = 8192);
  BulkInsert(const BulkInsert&) = delete;
  BulkInsert& operator=(const BulkInsert&) = delete;
  // Waits for an execution in flight; rows that wait unsent are not written (call flush()).
  ~BulkInsert();

  // The values of one row, in column order and of the columns' kinds, then end_row().
  void add_integer(long long value);
  void add_real(double value);
  void add_text(std::string_view value);
  // Sends the block when rows_per_execute rows wait in it, or when they fill half a packet. Raises
  // BulkInsertError when the execution before it was refused (see flush()).
  void end_row();

  // Sends the waiting rows and waits until the server has stored every row sent. When an
  // execution fails, the rows it did not store are sent again one at a time (all of them in a
  // table with transactions, from the refused one on in a table without, which keeps the rows
  // before it). When the server refuses one of them, every row before it is written, the rows
  // added after that execution are dropped, and BulkInsertError carries the refused row's error;
  // when it refuses none (the execution failed for a passing reason, such as a lock wait), the
  // writing goes on with the rows added since. An execution that the server took back as a
  // deadlock's victim is not sent again: the rows added after it are dropped, and BulkInsertError
  // carries the server's text with the execution named by its first row and its number of rows.
  void flush();

  // The rows the server has stored.
  std::size_t rows_written() const { return rows_written_; }

  // Whether the server offers bulk execution, which is MariaDB's own: a MySQL server does not,
  // and refuses every execution (a writer then sends its rows in statements instead).
  bool bulk_offered() const { return bulk_offered_; }

 private:
  struct ColumnValues {
    std::vector<long long> integers;
    std::vector<double> reals;
    std::string text;                      // the texts one after another
    std::vector<std::size_t> text_starts;  // where each row's text starts in `text`
    std::vector<char*> text_pointers;      // bound: one pointer per row
    std::vector<unsigned long> text_lengths;
  };
  // The rows of one execution.
  struct Block {
    std::vector<ColumnValues> columns;
    std::size_t rows = 0;
    std::size_t bytes = 0;  // counted generously
  };

  // Starts the execution of the filling block, after the one in flight has completed; returns
  // once the block is sent.
  void send();
  // Waits for the execution in flight; a refused one is sent again row by row (and raises).
  void complete();
  // Binds rows [first, first + count) of the block for an execution.
  void bind(Block& block, std::size_t first, std::size_t count);
  // Waits on the connection's socket for what the client library waits for; what is ready.
  int wait(int status);
  std::string row_statement(const Block& block, std::size_t row);
  [[noreturn]] void fail(const std::string& what, const std::string& statement);
  void clear(Block& block);

  std::string table_;
  std::string head_;  // "insert into <table> (<columns>) values ("
  std::vector<Column> columns_;
  Block blocks_[2];
  int filling_ = 0;  // the block rows are added to; the other one may be in flight
  bool in_flight_ = false;
  int status_ = 0;  // what the execution in flight waits for
  int result_ = 0;  // of the execution in flight, once complete
  std::size_t rows_per_execute_;
  std::size_t max_bytes_ = 0;  // of the values of one execution
  std::size_t next_column_ = 0;
  std::size_t rows_written_ = 0;
  bool bulk_offered_ = false;
  bool engine_known_ = false;
  std::optional<bool> keeps_rows_;  // of a failed execution, when known
  struct CloseStatement {
    void operator()(MYSQL_STMT* stmt) const;
  };
  // Declared in this order so that the statement is closed before its connection is given back.
  LentHandle mysql_;
  std::unique_ptr<MYSQL_STMT, CloseStatement> stmt_;
};

}  // namespace quav
