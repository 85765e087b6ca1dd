// The doses of one Monte Carlo iteration of the ingestion run: each dose table of the input read in
// one ordered pass and kept in memory, then handed out one series at a time.
#include "cohort_doses.h"

#include <mysql++/mysql++.h>

#include <algorithm>

#include "cohort_fields.h"
#include "db_connect.h"
#include "lock_wait.h"

namespace quav {

namespace {

// Streams the rows of `sql` into `each`; a failure part way through raises like the statement.
template <typename Each>
void stream_rows(mysqlpp::Connection& conn, const std::string& sql, Each each) {
  // Rows are read through a streaming result, so each row reaches `each` as it arrives rather than
  // after the whole table is held in memory.
  require_connected(conn);
  mysqlpp::Query query = conn.query();
  mysqlpp::UseQueryResult result = use_statement(query, sql);
  while (mysqlpp::Row row = result.fetch_row()) each(row);
  // The loop stops at the first empty row. A nonzero error number afterwards means the stream
  // stopped on a failure rather than at its end. Raising it keeps a broken read from passing as a
  // short table.
  if (conn.errnum() != 0) throw mysqlpp::BadQuery(conn.error(), conn.errnum());
}

// Accepts 0 to kTimeStepSlots - 1 inclusive, the index range of the dose arrays, so a step that
// passes can index DoseTable and InfantDoseTable directly.
void check_time_step(long long time_step) {
  if (time_step < 0 || time_step >= kTimeStepSlots) {
    throw DoseOutOfRange("time step " + std::to_string(time_step) + " is outside 0 to " +
                         std::to_string(kTimeStepSlots - 1));
  }
}

}  // namespace

// Must run before either load, since both queries filter on iteration_. Clearing the two loaded
// flags makes the next call for each table read the new iteration's rows.
void IterationDoses::start_iteration(long long iteration) {
  iteration_ = iteration;
  add_loaded_ = false;
  add_rows_.clear();
  for (auto& list : series_) list.clear();
  looked_at_.clear();
  breast_milk_loaded_ = false;
  infant_rows_.clear();
  infant_series_.clear();
}

void IterationDoses::load_add(mysqlpp::Connection& in, const std::string& table) {
  add_rows_.clear();
  for (auto& list : series_) list.clear();
  stream_rows(in,
              "select pathway_num, VE_num, chemical_num, age_group, time_step, ADDresults from " +
                  table + " where real_num = " + std::to_string(iteration_) +
                  " and pathway_num between 0 and " + std::to_string(kPathwaySlots - 1) +
                  " order by pathway_num, VE_num, chemical_num",
              [this](const mysqlpp::Row& row) {
                const auto p = field_number<long long>(row[0]);
                const auto v = field_number<long long>(row[1]);
                const auto c = field_number<long long>(row[2]);
                std::vector<Series>& list = series_[p];
                // A new Series opens whenever (VE, chemical) differs from the pathway's last
                // series. Rows (p 2, v 1, c 3), (2, 1, 3), (2, 1, 4) give {1, 3, 0, 2} and {1, 4,
                // 2, 3}.
                if (list.empty() || list.back().ve != v || list.back().chemical != c) {
                  list.push_back({v, c, add_rows_.size(), add_rows_.size()});
                }
                add_rows_.push_back({field_number<long long>(row[3]),
                                     field_number<long long>(row[4]), field_number<float>(row[5])});
                ++list.back().end;
              });
  // Sized to the rows because first_look() marks each series at its begin index.
  looked_at_.assign(add_rows_.size(), false);
  add_loaded_ = true;
}

void IterationDoses::fill(const Series& series, DoseTable& table) const {
  // Zeroing first means a step with no row reads 0, and no dose from the series previously filled
  // into a reused table survives. If two rows share a group and step, the later one wins.
  for (auto& group : table.dose) group.fill(0.0f);
  for (std::size_t i = series.begin; i < series.end; ++i) {
    const AddRow& row = add_rows_[i];
    const int group = age_group_of_code(row.age_code);
    if (group < 0) {
      throw DoseOutOfRange("age_group code " + std::to_string(row.age_code) +
                           " is outside 0 to 4");
    }
    check_time_step(row.time_step);
    table.dose[group][row.time_step] = row.dose;
  }
}

// Each series has its own begin, so this returns true once per series until the next load or
// iteration.
bool IterationDoses::first_look(const Series& series) {
  if (looked_at_[series.begin]) return false;
  looked_at_[series.begin] = true;
  return true;
}

std::vector<long long> IterationDoses::missing_steps(const Series& series, long long first,
                                                     long long last) const {
  std::array<std::array<bool, kTimeStepSlots>, kAgeGroups> present{};
  std::array<bool, kAgeGroups> held{};
  for (std::size_t i = series.begin; i < series.end; ++i) {
    // Group and step are used as indexes unchecked here. fill() on the same series has already
    // raised for any out-of-range value, which is why it must run first.
    const int group = age_group_of_code(add_rows_[i].age_code);
    held[group] = true;
    present[group][add_rows_[i].time_step] = true;
  }
  std::vector<long long> missing;
  // Only groups with at least one row count. A step is listed once, however many groups lack it.
  // For example, group 1 has steps 0, 1 and 3, no other group has rows, and first 0, last 3 gives
  // {2}.
  for (long long t = std::max(first, 0LL); t <= std::min<long long>(last, kTimeStepSlots - 1);
       ++t) {
    for (int g = 0; g < kAgeGroups; ++g) {
      if (held[g] && !present[g][t]) {
        missing.push_back(t);
        break;
      }
    }
  }
  return missing;
}

void IterationDoses::load_breast_milk(mysqlpp::Connection& in, const std::string& table) {
  infant_rows_.clear();
  infant_series_.clear();
  stream_rows(in,
              "select cohort_num, chemical_num, VE_num, time_step, infantADD from " + table +
                  " where real_num = " + std::to_string(iteration_) +
                  " order by cohort_num, chemical_num, VE_num",
              [this](const mysqlpp::Row& row) {
                const InfantKey key{field_number<long long>(row[0]),
                                    field_number<long long>(row[1]),
                                    field_number<long long>(row[2])};
                auto [it, fresh] = infant_series_.try_emplace(
                    key, std::make_pair(infant_rows_.size(), infant_rows_.size()));
                (void)fresh;
                infant_rows_.push_back(
                    {field_number<long long>(row[3]), field_number<float>(row[4])});
                it->second.second = infant_rows_.size();
              });
  breast_milk_loaded_ = true;
}

void IterationDoses::fill_infant(int n, long long c, long long v, InfantDoseTable& table) const {
  table.dose.fill(0.0f);
  const auto found = infant_series_.find(InfantKey{n, c, v});
  // An absent key leaves the all-zero table, so the caller still sees a dose of 0 at every step.
  if (found == infant_series_.end()) return;
  for (std::size_t i = found->second.first; i < found->second.second; ++i) {
    check_time_step(infant_rows_[i].time_step);
    table.dose[infant_rows_[i].time_step] = infant_rows_[i].dose;
  }
}

void DoseHoles::note(long long iteration, int p, const IterationDoses::Series& series,
                     const std::vector<long long>& missing) {
  // Every series with holes is counted, but at most kNamed are described, so the kept text stays
  // bounded however many series have holes.
  if (missing.empty()) return;
  ++count_;
  if (named_.size() == kNamed) return;
  // The steps as ranges: "1-4, 7".
  std::string steps;
  // missing arrives in ascending order, so runs of consecutive steps collapse. For {1, 2, 3, 4,
  // 7}, j runs from 0 to 3 giving "1-4", then i = 4 adds ", 7".
  for (std::size_t i = 0; i < missing.size();) {
    std::size_t j = i;
    while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1) ++j;
    steps += (steps.empty() ? "" : ", ") + std::to_string(missing[i]) +
             (j > i ? "-" + std::to_string(missing[j]) : "");
    i = j + 1;
  }
  named_.push_back("Monte Carlo = " + std::to_string(iteration) + ", pathway = " +
                   std::to_string(p) + ", chemical = " + std::to_string(series.chemical) +
                   ", Volume Element = " + std::to_string(series.ve) + " (time step" +
                   (missing.size() > 1 ? "s " : " ") + steps + ")");
}

std::string DoseHoles::warning(long long first_step, long long last_step) const {
  if (count_ == 0) return "";
  std::string text = "Warning: " + std::to_string(count_) + " dose series of ADDresults " +
                     (count_ == 1 ? "has" : "have") + " no row at some time steps from the " +
                     "table's first, " + std::to_string(first_step) + ", to its last, " +
                     std::to_string(last_step) + ": the run takes a missing row as a dose of 0, " +
                     "and windows start at time step " + std::to_string(first_step) +
                     " whatever step a series starts at. ";
  for (std::size_t i = 0; i < named_.size(); ++i) text += (i > 0 ? "; " : "") + named_[i];
  // When more series were counted than named, the remainder is reported as a count. For example, 8
  // counted with 5 named ends "; and 3 more".
  if (count_ > static_cast<long long>(named_.size())) {
    text += "; and " + std::to_string(count_ - static_cast<long long>(named_.size())) + " more";
  }
  return text + ".";
}

}  // namespace quav
