// The doses of one Monte Carlo iteration of the ingestion run: each dose table of the input read in
// one ordered pass and kept in memory, then handed out one series at a time.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cohort_records.h"

namespace mysqlpp { class Connection; }

namespace quav {

// A dose series filled into its table: by age group (0 to 4) and time step (0 to 200), 0 where
// the input holds no row.
struct DoseTable {
  std::array<std::array<float, kTimeStepSlots>, kAgeGroups> dose{};
};

// The time-step dose of a breast-fed infant, by time step (0 to 200).
struct InfantDoseTable {
  std::array<float, kTimeStepSlots> dose{};
};

// Raised for a row whose age code or time step lies outside the run's tables.
class DoseOutOfRange : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IterationDoses {
 public:
  // One series of ADDresults: the volume element and chemical of one pathway, and where its rows
  // are.
  struct Series {
    long long ve;
    long long chemical;
    std::size_t begin;
    std::size_t end;
  };

  // Forgets the doses of the previous iteration.
  void start_iteration(long long iteration);

  // Reads the ADDresults rows of pathways 0 to 35 of the iteration, on first use, from `table`
  // (ADDresults as the database spells it). The wrapper's exception propagates.
  void load_add(mysqlpp::Connection& in, const std::string& table);
  bool add_loaded() const { return add_loaded_; }
  // The series of pathway `p` in the order volume element, chemical.
  const std::vector<Series>& series_of_pathway(int p) const { return series_[p]; }
  // Fills `table` with the rows of `series`. Raises DoseOutOfRange for an age code outside 0 to 4
  // or a time step outside 0 to 200.
  void fill(const Series& series, DoseTable& table) const;

  // The time steps from `first` to `last` at which `series` lacks the row of an age code that it
  // holds rows of, in order: fill() leaves a dose of 0 there. Call after fill().
  std::vector<long long> missing_steps(const Series& series, long long first,
                                       long long last) const;
  // Whether `series` is looked at for the first time in the iteration: the cohorts of an iteration
  // share its series.
  bool first_look(const Series& series);

  // Reads the breastmilk rows of the iteration, on first use, from `table` (breastmilk as the
  // database spells it).
  void load_breast_milk(mysqlpp::Connection& in, const std::string& table);
  bool breast_milk_loaded() const { return breast_milk_loaded_; }
  // Fills `table` with the infant doses of cohort `n`, chemical `c` and volume element `v`.
  void fill_infant(int n, long long c, long long v, InfantDoseTable& table) const;

 private:
  struct AddRow {
    long long age_code;
    long long time_step;
    float dose;
  };
  struct InfantRow {
    long long time_step;
    float dose;
  };
  using InfantKey = std::tuple<long long, long long, long long>;  // cohort, chemical, VE

  long long iteration_ = 0;
  bool add_loaded_ = false;
  std::vector<AddRow> add_rows_;
  std::array<std::vector<Series>, kPathwaySlots> series_;
  std::vector<bool> looked_at_;  // by the first row of a series
  bool breast_milk_loaded_ = false;
  std::vector<InfantRow> infant_rows_;
  std::map<InfantKey, std::pair<std::size_t, std::size_t>> infant_series_;
};

// The dose series that lack rows at some time steps of ADDresults, which the run takes as doses of
// 0, counted over the run for one warning at its end, the first few named: what is kept does not
// grow with the study.
class DoseHoles {
 public:
  static constexpr std::size_t kNamed = 5;

  // Counts `series` of pathway `p` of `iteration` when `missing` (its missing time steps) is not
  // empty.
  void note(long long iteration, int p, const IterationDoses::Series& series,
            const std::vector<long long>& missing);
  // The warning for the series counted, windows starting from `first_step` of a table whose time
  // steps end at `last_step`; empty when there are none.
  std::string warning(long long first_step, long long last_step) const;

 private:
  long long count_ = 0;
  std::vector<std::string> named_;
};

}  // namespace quav
