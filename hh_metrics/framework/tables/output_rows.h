// The rows of a calculator's output tables, written in multi-row statements while it reads its
// source, and the report of a failure part way. Rows computed before a failure are written before
// the failure returns: a failed read first sends the rows still pending, then is reported.
#pragma once

#include <mysql++/mysql++.h>

#include <exception>
#include <string>
#include <vector>

#include "batch_insert.h"

namespace quav {

// The rows of an output table that a walk writes while it reads, as the report of a stopped walk
// sees them: flush() sends the rows still pending (the wrapper's exception when that fails), and
// failed() tells whether a write of the table failed.
class PendingRows {
 public:
  virtual ~PendingRows() = default;
  virtual void flush() = 0;
  virtual bool failed() const = 0;
};

// The rows of one output table; it tells a failed write from a failed read when the caller catches
// the wrapper's exception.
class OutputRows : public PendingRows {
 public:
  OutputRows(mysqlpp::Connection& conn, std::string head) : rows_(conn, std::move(head)) {}

  // Both rethrow the wrapper's exception after noting the failure.
  void add(const std::string& tuple);
  void flush() override;
  bool failed() const override { return failed_; }

 private:
  BatchInsert rows_;
  bool failed_ = false;
};

// The messages of a stopped walk, each followed by the error's text: that of the read under way,
// and that of a failed write, with `write_note` on a line of its own after it when not empty.
struct StopMessages {
  std::string read;
  std::string write;
  std::string write_note;
};

// Reports `e`, which stopped a walk that writes `tables`. A failed write of one of them is
// reported as such. Otherwise the read failed: the pending rows of every table are sent, the read
// is reported (a refused population read by its own message alone), and then a send that failed
// too (its rows are lost). Returns 1.
int report_stop(const std::exception& e, const std::vector<PendingRows*>& tables,
                const StopMessages& messages);

}  // namespace quav
