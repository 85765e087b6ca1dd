// The hazard of the home sectors of one source group, read from a noncancer metric table (pahq,
// hq_l, max7hq_l, hq_lt, max7hq_lt) with one statement per group, for the hazard-bin and ranking
// calculators. A source group holds 10^3 - 10^5 sectors and 10^4 - 10^7 rows of a table (its
// sectors times its chemical pairs, genders, races and residency periods); they are brought into
// the order the walk takes them through the run's sort (a buffer of fixed size and sorted runs on
// disk), so that each of the walk's steps is a look at the next value rather than a search, and
// memory holds the sort's buffer whatever the number of rows.
#pragma once

#include <mysql++/mysql++.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_positions.h"
#include "noncancer_support.h"
#include "sorted_runs.h"
#include "value_records.h"

namespace quav::noncancer {

// The positions the walk gives the values of a row's key columns: each residency period of the
// run (the less-than-lifetime forms; the others have the one period "" 0), source type (Pondrel;
// the others have 0), chemical aggregation pair, gender and race. A combination of one of each is
// one number.
KeyPositions walk_positions(const std::vector<ResidencyPeriod>& periods,
                            const std::vector<int>& types,
                            const std::vector<AggregationPair>& pairs,
                            const std::vector<std::string>& genders, const std::vector<int>& races);

// One value of a source group's table on its way to the walk: the cell it belongs to (its place in
// the walk's order), the position of its home sector in the group's sector list, and the value.
struct GroupValue {
  std::int32_t cell;
  std::int32_t sector;
  float value;
};

// The walk's order: by cell, each cell's sectors ascending (a sector's values stay in the order
// the server gave them).
struct WalkOrder {
  bool operator()(const GroupValue& a, const GroupValue& b) const {
    return a.cell != b.cell ? a.cell < b.cell : a.sector < b.sector;
  }
};

class GroupValues {
 public:
  // `cells` are the walk's cells by the combination of keys each stands for: (combination, place
  // in the walk's order), ascending.
  explicit GroupValues(std::vector<std::pair<long long, int>> cells)
      : cells_(std::move(cells)), values_(WalkOrder{}) {}

  // Reads the rows of `select`, whose columns are the residency percentile, age bin, hsect,
  // gender, RaceID, SourceTypeID, chemical_num, organ_num and risk_value, in that order, and keeps
  // those that the walk meets (a combination of `keys` and a home sector of `sectors`, ascending),
  // once for each cell of their combination. Every field is read as a number or text first, as
  // the walk would meet it; the wrapper's exception or FieldError propagates, and SortingFailure
  // when the sort's work file cannot be made or written.
  void read(mysqlpp::Connection& metrics, const std::string& select, const KeyPositions& keys,
            const std::vector<int>& sectors);

  // Calls `visit(const GroupValue&)` for every value read since the last call, in the walk's
  // order, and forgets them. SortingFailure when the sort's work file cannot be written or read.
  template <typename Visit>
  void for_each(Visit visit) {
    values_.for_each([&](const GroupValue& v) {
      visit(v);
      return 0;
    });
  }

 private:
  std::vector<std::pair<long long, int>> cells_;
  SortedRuns<GroupValue, WalkOrder> values_;
};

// The home sectors of `select` (one column), in its order.
std::vector<int> read_sectors(mysqlpp::Connection& metrics, const std::string& select);

}  // namespace quav::noncancer
