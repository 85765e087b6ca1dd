// The risk rows of a stretch of consecutive exposure records, and their exact writing by insert
// statements.
#include "risk_stretch.h"

#include <iostream>
#include <mysql++/mysql++.h>
#include <optional>

#include "batch_insert.h"
#include "db_connect.h"
#include "lock_wait.h"

namespace quav {

namespace {

const char* const kWriteError = "Error writing to output microenvironment database";

// A statement that failed: the record whose row it could not write, and its message.
struct Failure {
  long long record = kNoRecord;
  std::string message;
  int errnum = 0;
  bool lost = false;  // the connection is gone: nothing more can be sent

  bool failed() const { return record != kNoRecord; }
};

int error_number(const mysqlpp::Exception& e) {
  if (const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&e)) return bad->errnum();
  if (const auto* refused = dynamic_cast<const mysqlpp::ConnectionFailed*>(&e)) {
    return refused->errnum();
  }
  return 0;
}

// A line of values as the tuple of an insert statement.
std::string tuple_of(std::string_view line) {
  std::string tuple = "(";
  for (std::size_t start = 0;;) {
    const std::size_t null = line.find(kNullValue, start);
    if (null == std::string_view::npos) {
      tuple.append(line.substr(start));
      break;
    }
    tuple.append(line.substr(start, null - start));
    tuple += "NULL";
    start = null + kNullValue.size();
  }
  tuple += ')';
  return tuple;
}

// Inserts, in order, the rows of the records before `limit`. A refused row is returned as the
// failure, after the rows before it were written.
Failure insert_rows(mysqlpp::Connection& output, RiskTable table, const StretchRows& rows,
                    const std::string& columns, long long limit) {
  BatchInsert batch(output, std::string("insert into ") + risk_table_name(table) + " " + columns +
                                " values ");
  try {
    std::size_t start = 0;
    for (std::size_t i = 0; i < rows.count() && rows.records[i] < limit; ++i) {
      const std::size_t end = rows.lines.find('\n', start);
      batch.add(tuple_of(std::string_view(rows.lines).substr(start, end - start)));
      start = end + 1;
    }
    batch.flush();
  } catch (const mysqlpp::Exception& e) {
    Failure failure;
    const std::size_t written = batch.rows_written();
    failure.record = written < rows.count() ? rows.records[written] : rows.records.back();
    failure.message = risk_write_error(table, e.what());
    failure.errnum = error_number(e);
    failure.lost = connection_lost(failure.errnum);
    return failure;
  }
  return Failure{};
}

}  // namespace

const char* risk_table_name(RiskTable table) {
  return table == RiskTable::kCancer ? "cancer_risk" : "noncancer_risk";
}

std::string risk_write_error(RiskTable table, const std::string& server_text) {
  return std::string(kWriteError) + " for " + risk_table_name(table) + ". " + server_text;
}

void RiskStretch::print_notes(long long limit) const {
  for (const Note& note : notes) {
    if (note.record < limit) std::cerr << note.text << std::endl;
  }
}

int write_by_statements(mysqlpp::Connection& output, const RiskStretch& stretch,
                        const std::string& columns) {
  std::optional<WriteTransaction> transaction;
  try {
    transaction.emplace(output);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kWriteError << ": start transaction failed. " << e.what() << std::endl;
    return 1;
  }
  // A failure that took the transaction back took every row of the stretch with it: nothing is
  // sent after it, and no note of the stretch is printed, as no row of it is written.
  const auto taken_back = [&](const Failure& f) {
    if (!f.failed() || f.lost || !transaction_taken_back(output, f.errnum)) return false;
    std::cerr << f.message << std::endl;
    return true;
  };
  Failure failure = insert_rows(output, RiskTable::kCancer, stretch.of(RiskTable::kCancer),
                                columns, kNoRecord);
  if (taken_back(failure)) return 1;
  // Each statement is named once: after a lost connection nothing further is sent.
  if (!failure.lost) {
    Failure hazard = insert_rows(output, RiskTable::kNoncancer, stretch.of(RiskTable::kNoncancer),
                                 columns, failure.record);
    if (taken_back(hazard)) return 1;
    if (hazard.failed()) {
      // The hazard row of an earlier record failed first: the cancer rows after it go again.
      failure = std::move(hazard);
      if (!failure.lost) {
        try {
          exec_statement(
              output, "delete from cancer_risk where p_recnum > " + std::to_string(failure.record));
        } catch (const mysqlpp::Exception& e) {
          // The cancer rows after the failure cannot be taken back alone: take back the stretch.
          try {
            transaction->rollback();
          } catch (const mysqlpp::Exception&) {
          }
          std::cerr << failure.message << std::endl;
          std::cerr << kWriteError << " for cancer_risk: removing the rows after record # "
                    << failure.record << " failed. " << e.what() << std::endl;
          return 1;
        }
      }
    }
  }
  if (!failure.lost) {
    try {
      transaction->commit();
    } catch (const mysqlpp::Exception& e) {
      if (failure.failed()) std::cerr << failure.message << std::endl;
      std::cerr << kWriteError << ": commit failed. " << e.what() << std::endl;
      return 1;
    }
  }
  stretch.print_notes(failure.record);
  if (!failure.failed()) return 0;
  std::cerr << failure.message << std::endl;
  return 1;
}

}  // namespace quav
