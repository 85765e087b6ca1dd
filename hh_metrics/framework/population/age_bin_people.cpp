// The people of the age bins of a home sector, read in one statement.
#include "age_bin_people.h"

#include <mysql++/mysql++.h>

#include "metrics_generator.h"
#include "population_reads.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

// Returns the cached rows for a lowest age seen before. A failed read returns nullopt without
// caching, so the next call for that age reads `Ages` again.
std::optional<std::vector<AgesRow>> AgeBinPeople::ages_rows(int lowest_age) {
  const auto known = ages_read_.find(lowest_age);
  if (known != ages_read_.end()) return known->second;
  std::vector<AgesRow> rows;
  try {
    rows = read_ages(ages_, ages_statement(run_.input_tables.population("Ages"), lowest_age));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  ages_read_.emplace(lowest_age, rows);
  return rows;
}

void AgeBinPeople::read(const std::string& gender, int race, int hsect) {
  gender_ = gender;
  race_ = race;
  hsect_ = hsect;
  // Set before any read, so every early return below leaves the sector to be looked up bin by bin
  // through agebin_population.
  one_by_one_ = true;
  counts_.clear();
  for (int i = 0; i < AgeBinSet::kBins; ++i) {
    const auto rows = ages_rows(bins_.bin(i).min_age());
    // An unreadable window stops here with one_by_one_ still true, before AgePop is queried.
    if (!rows) return;
    windows_[i] = *rows;
  }
  try {
    // Clears the query's previous text, so the new statement is not appended to the last sector's.
    agepop_.reset();
    const mysqlpp::StoreQueryResult rows = store_statement(
        agepop_, "select AgeBin, PopCnt from " + run_.input_tables.population("AgePop") +
                     " where HSectID = " + std::to_string(hsect) +
                     selector_condition(agepop_, selectors_of(gender, race), gender, race,
                                        "Gender"));
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      // Each AgeBin keeps its PopCnt values in the order the server returned them. Several rows
      // with the same bin, such as two genders, stay separate so they can be rounded one by one.
      counts_[int_of(rows[i][0], "AgeBin")].push_back(int_of(rows[i][1], "PopCnt"));
    }
  } catch (const std::exception&) {
    // A failed statement or an unreadable number drops any partial counts. The sector then falls
    // back to the per-bin lookups.
    counts_.clear();
    return;
  }
  one_by_one_ = false;
}

int AgeBinPeople::of_bin(int i) {
  const AgeBin bin = bins_.bin(i);
  const int lowest_age = bin.min_age();
  if (one_by_one_) {
    return run_.agebin_population(lowest_age, bin.max_age(), gender_, race_, hsect_, agepop_,
                                  ages_);
  }
  return window_people(windows_[i], lowest_age, bin.max_age(), {hsect_, gender_, race_},
                       [this](int id) -> const std::vector<int>* {
                         const auto found = counts_.find(id);
                         // nullptr marks an `Ages` bin with no AgePop rows for this sector.
                         return found == counts_.end() ? nullptr : &found->second;
                       });
}

}  // namespace quav
