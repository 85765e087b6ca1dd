// The result rows of the ingestion run, kept in the order they are computed and written to their
// tables in multi-row statements.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

enum class ResultTable { MonteCarlo, Moe, CancerRisk, NoncancerRisk };

// A row that the server refused, or a statement of rows whose transaction the server took back;
// what() is the server's text.
class ResultRowRefused : public std::runtime_error {
 public:
  ResultRowRefused(ResultTable table, const std::string& server_text)
      : std::runtime_error(server_text), table(table) {}
  ResultTable table;
};

// Collects rows for the four result tables and writes them in one transaction per flush. The rows
// of each table keep their order. When the server refuses a row, the database ends up as if every
// row had been sent on its own in the order added: the rows added before the refused one are
// written (and committed), those after it are not, and ResultRowRefused names the refused row's
// table. A failure that took the transaction back (a deadlock, a lock wait timeout under
// innodb_rollback_on_timeout) leaves none of the batch's rows; ResultRowRefused then names the
// table being written.
class ResultRows {
 public:
  explicit ResultRows(mysqlpp::Connection& risk);

  void add(ResultTable table, std::string tuple);
  bool should_flush() const { return pending_.size() >= kFlushRows; }
  // Writes and commits every pending row; raises ResultRowRefused, or the wrapper's exception
  // when the transaction itself fails.
  void flush();

 private:
  static constexpr std::size_t kFlushRows = 50000;
  struct Row {
    ResultTable table;
    std::string tuple;
  };
  void drop_rows_kept_of(const std::vector<Row>& rows);
  void send_one_by_one(const std::vector<Row>& rows);

  mysqlpp::Connection& risk_;
  std::vector<Row> pending_;
  // By ResultTable: the last number given to a row, and the last number written. The tables start
  // empty in this run.
  long long last_recnum_[4] = {};
  long long written_[4] = {};
};

}  // namespace quav
