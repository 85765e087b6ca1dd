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

#include "noncancer_support.h"
#include "value_records.h"

namespace quav::noncancer {

// The positions the walk gives the values of a row's key columns: each residency period of the
// run (the less-than-lifetime forms; the others have the one period "" 0), source type (Pondrel;
// the others have 0), chemical aggregation pair, gender code as a char(1) column gives it back
// (stored_gender) and race, each value numbered once, however often the run's lists hold it. A
// combination of one of each is one number.
class WalkKeys {
 public:
  WalkKeys(const std::vector<ResidencyPeriod>& periods, const std::vector<int>& types,
           const std::vector<AggregationPair>& pairs, const std::vector<std::string>& genders,
           const std::vector<int>& races);

  // The position of a value, or -1 when the run does not walk it.
  int period(std::string_view percentile, int agebin) const;
  int type(int id) const;
  int pair(int chemical, int organ) const;
  int gender(std::string_view stored) const;
  int race(int id) const;

  int genders() const { return static_cast<int>(genders_.size()); }
  int races() const { return static_cast<int>(races_.size()); }

  // The number of a combination; -1 when a position is -1.
  long long combination(int period, int type, int pair, int gender, int race) const;

 private:
  std::vector<std::pair<std::string, int>> periods_;
  std::vector<int> types_;
  std::vector<std::pair<long long, int>> pairs_;  // (chemical, organ) as one number; sorted
  std::vector<std::string> genders_;
  std::vector<int> races_;
};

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
  void read(mysqlpp::Connection& metrics, const std::string& select, const WalkKeys& keys,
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
