// The writer of the inhalation run's risk rows: a stretch of records at a time, written while the
// next stretch is read.
#pragma once

#include <memory>
#include <mysql++/mysql++.h>
#include <string>
#include <string_view>

#include "db_connect.h"
#include "infile_load.h"
#include "risk_stretch.h"

namespace quav {

// Each risk table is loaded on a connection of its own through the client library's local-infile
// handler, the two side by side, while the run reads on. Where local infile is refused (by the
// server or the client's option files) or the two connections cannot be had, the rows go by insert
// statements on the run's own connection instead; and any stretch that a load takes in less than
// cleanly (a load goes on past a row that a statement would refuse, with a warning) is taken back
// and written by statements. Either way the tables receive the rows, and a failure leaves the
// rows, that writing one row at a time in record order would leave.
class RiskWriter {
 public:
  // `columns` is the column list of both risk tables, "(recnum, p_recnum, ..., risk_value)".
  RiskWriter(mysqlpp::Connection& output, std::string columns);

  // Opens the two loading connections to `database`; without them rows go by statements.
  void open_loads(const DbCredentials& credentials, const std::string& database);
  bool loading() const { return loading_; }

  // A row of `table` for exposure record `record`: its values after recnum, separated by commas,
  // NULL written as kNullValue. Rows carry their own recnum, counted from 1 in the freshly made
  // table in the order they are added: the server does not reuse the numbers of a refused
  // statement, so leaving them to it would open a gap before the rows then written again.
  void add(RiskTable table, long long record, std::string_view values);
  // A message for `record`, printed once the rows of the records before it are written.
  void note(long long record, std::string text);
  // Whether the stretch being filled is big enough to be handed on.
  bool full() const;

  // Hands the stretch filled so far to the server, once the stretch before it is written. Returns
  // 0, or 1 after the message of the first failure.
  int write();
  // Writes everything and waits until it is written. Returns 0 / 1 as write().
  int finish();
  // Lets the stretch being written move on, without waiting.
  void pump();

 private:
  int complete();

  mysqlpp::Connection& output_;
  std::string columns_;
  std::unique_ptr<RiskStretch> filling_;
  std::unique_ptr<RiskStretch> in_flight_;  // being loaded; none when nothing is
  long long next_recnum_[kRiskTables] = {1, 1};
  InfileLoad loads_[kRiskTables];
  std::string load_statements_[kRiskTables];
  bool loading_ = false;
};

}  // namespace quav
