// The hazard of the home sectors of one source group, read from a noncancer metric table (pahq,
// hq_l, max7hq_l, hq_lt, max7hq_lt) with one statement per group, for the hazard-bin and ranking
// calculators. A source group holds 10^3 - 10^5 sectors and 10^4 - 10^6 rows of a table; they are
// held in one array ordered as the walk takes them, so that each of its steps is a look at the
// next value rather than a search.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_positions.h"
#include "noncancer_support.h"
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

// One value of a source group's table: its combination, the position of its home sector in the
// group's sector list, and the value.
struct GroupValue {
  long long combination;
  int sector;
  float value;
};

class GroupValues {
 public:
  // Reads the rows of `select`, whose columns are the residency percentile, age bin, hsect,
  // gender, RaceID, SourceTypeID, chemical_num, organ_num and risk_value, in that order, and keeps
  // those that the walk meets: a combination of `keys` and a home sector of `sectors` (ascending).
  // Every field is read as a number or text first, as the walk would meet it; the wrapper's
  // exception or FieldError propagates.
  void read(mysqlpp::Connection& metrics, const std::string& select, const KeyPositions& keys,
            const std::vector<int>& sectors);

  // The values of a combination, ascending by sector position; a sector's values in the order
  // the server gave them.
  std::pair<const GroupValue*, const GroupValue*> of(long long combination) const;

 private:
  std::vector<GroupValue> values_;
};

// The home sectors of `select` (one column), in its order.
std::vector<int> read_sectors(mysqlpp::Connection& metrics, const std::string& select);

}  // namespace quav::noncancer
