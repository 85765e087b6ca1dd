// The risk rows of a stretch of consecutive exposure records, and their exact writing by insert
// statements.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

// The two risk tables, in the order a record's rows are written: the cancer row first.
enum class RiskTable { kCancer = 0, kNoncancer = 1 };
constexpr int kRiskTables = 2;
const char* risk_table_name(RiskTable table);

// A record number after every record: no record has failed, or no record is left out.
constexpr long long kNoRecord = LLONG_MAX;

// The text that stands for NULL among a row's values, as the infile format writes it.
constexpr std::string_view kNullValue = "\\N";

// The rows of one risk table within a stretch. Each row is a line of its values separated by
// commas (recnum first, NULL written as kNullValue), the lines numbered by recnum from
// first_recnum on.
struct StretchRows {
  std::string lines;
  std::vector<long long> records;  // the exposure record of each row, in row order
  long long first_recnum = 1;

  std::size_t count() const { return records.size(); }
};

// The rows of both tables and the messages of one stretch of records. A stretch holds up to a few
// megabytes: one is filled while the one before it is being written.
struct RiskStretch {
  struct Note {
    long long record;
    std::string text;
  };

  StretchRows rows[kRiskTables];
  std::vector<Note> notes;
  std::size_t note_bytes = 0;

  StretchRows& of(RiskTable table) { return rows[static_cast<int>(table)]; }
  const StretchRows& of(RiskTable table) const { return rows[static_cast<int>(table)]; }
  // Prints the notes of the records before `limit`, in record order.
  void print_notes(long long limit) const;
};

// Writes `stretch` with multi-row insert statements in one transaction on `output`, the cancer
// rows first, and prints its notes. `columns` is the column list of both tables ("(recnum, ...)").
// After a refused row each table holds exactly the rows that writing one row at a time in record
// order would have left: the rows of the records before it, and the failing record's cancer row
// when only its hazard row was refused; then only the notes of those records are printed, and the
// failing statement's message. A failure that took the transaction back (a deadlock, a lock wait
// timeout under innodb_rollback_on_timeout) leaves none of the stretch's rows; nothing is sent
// after it, and only its message is printed. Returns 0 / 1.
int write_by_statements(mysqlpp::Connection& output, const RiskStretch& stretch,
                        const std::string& columns);

// The message of a failed statement that wrote rows of `table`: the step's text, then the server's.
std::string risk_write_error(RiskTable table, const std::string& server_text);

}  // namespace quav
