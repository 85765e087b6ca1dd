// The writer of the inhalation run's risk rows: a stretch of records at a time, written while the
// next stretch is read.
#include "risk_writer.h"

#include <iostream>
#include <utility>

#include "field_readers.h"

namespace quav {

namespace {

// A stretch is handed on when either table holds this much row text, or its messages do. Two are
// held at a time; stretches of 128 kB to 4 MB ran equally fast at a million records.
constexpr std::size_t kStretchBytes = 256 * 1024;

RiskTable table_at(int t) { return static_cast<RiskTable>(t); }

}  // namespace

RiskWriter::RiskWriter(mysqlpp::Connection& output, std::string columns)
    : output_(output), columns_(std::move(columns)), filling_(std::make_unique<RiskStretch>()) {}

void RiskWriter::open_loads(const DbCredentials& credentials, const std::string& database) {
  for (int t = 0; t < kRiskTables; ++t) {
    if (!loads_[t].open(credentials, database)) return;
    load_statements_[t] = std::string("load data local infile 'risk rows' into table ") +
                          risk_table_name(table_at(t)) + " fields terminated by ',' " + columns_;
  }
  loading_ = true;
}

void RiskWriter::add(RiskTable table, long long record, std::string_view values) {
  StretchRows& rows = filling_->of(table);
  long long& recnum = next_recnum_[static_cast<int>(table)];
  if (rows.records.empty()) rows.first_recnum = recnum;
  append_integer(rows.lines, recnum++);
  rows.lines += ',';
  rows.lines += values;
  rows.lines += '\n';
  rows.records.push_back(record);
}

void RiskWriter::note(long long record, std::string text) {
  filling_->note_bytes += text.size();
  filling_->notes.push_back({record, std::move(text)});
}

bool RiskWriter::full() const {
  return filling_->of(RiskTable::kCancer).lines.size() > kStretchBytes ||
         filling_->of(RiskTable::kNoncancer).lines.size() > kStretchBytes ||
         filling_->note_bytes > kStretchBytes;
}

int RiskWriter::write() {
  if (in_flight_ && complete() != 0) return 1;
  std::unique_ptr<RiskStretch> stretch = std::exchange(filling_, std::make_unique<RiskStretch>());
  if (!loading_) return write_by_statements(output_, *stretch, columns_);
  for (int t = 0; t < kRiskTables; ++t) {
    const StretchRows& rows = stretch->rows[t];
    if (rows.count() > 0) loads_[t].start(load_statements_[t], rows.lines);
  }
  in_flight_ = std::move(stretch);
  return 0;
}

int RiskWriter::finish() {
  if (write() != 0) return 1;
  return in_flight_ ? complete() : 0;
}

void RiskWriter::pump() {
  if (!in_flight_) return;
  InfileLoad* loads[kRiskTables] = {&loads_[0], &loads_[1]};
  progress(loads, kRiskTables, false);
}

// Waits for the stretch in flight and accepts it only when each table took every row cleanly.
int RiskWriter::complete() {
  InfileLoad* loads[kRiskTables] = {&loads_[0], &loads_[1]};
  while (loads_[0].busy() || loads_[1].busy()) progress(loads, kRiskTables, true);
  const std::unique_ptr<RiskStretch> stretch = std::move(in_flight_);

  bool clean = true;
  for (int t = 0; t < kRiskTables; ++t) {
    const StretchRows& rows = stretch->rows[t];
    if (rows.count() == 0) continue;
    const InfileLoad& load = loads_[t];
    if (load.failed()) {
      if (connection_lost(static_cast<int>(load.error_number()))) {
        // Nothing more can be sent to take the stretch back or write it again.
        stretch->print_notes(rows.records.front());
        std::cerr << risk_write_error(table_at(t), load.error_text()) << std::endl;
        return 1;
      }
      // Refused (local infile switched off), or failed in a way the statements will name.
      loading_ = false;
      clean = false;
    } else if (load.rows() != rows.count() || load.warnings() != 0) {
      clean = false;
    }
  }
  if (clean) {
    stretch->print_notes(kNoRecord);
    return 0;
  }
  // A load carries on past a row that a statement would refuse, storing it changed or not at all
  // with a warning: take the stretch back and let the statements write it, or refuse the row
  // exactly as they do.
  for (int t = 0; t < kRiskTables; ++t) {
    const StretchRows& rows = stretch->rows[t];
    if (rows.count() == 0 || loads_[t].failed()) continue;
    if (!loads_[t].execute(std::string("delete from ") + risk_table_name(table_at(t)) +
                           " where recnum >= " + std::to_string(rows.first_recnum))) {
      stretch->print_notes(rows.records.front());
      std::cerr << "Error writing to output microenvironment database for "
                << risk_table_name(table_at(t)) << ": taking back the rows of records # "
                << rows.records.front() << " to " << rows.records.back() << " failed. "
                << loads_[t].error_text() << std::endl;
      return 1;
    }
  }
  return write_by_statements(output_, *stretch, columns_);
}

}  // namespace quav
