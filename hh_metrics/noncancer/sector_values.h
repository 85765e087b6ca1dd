// The hazard of the home sectors of one group, read from a noncancer metric table (pahq, hq_l,
// max7hq_l, hq_lt, max7hq_lt) with one statement per group, for the hazard-bin and ranking
// calculators. A group holds at most the sectors of one source group (10^3 - 10^5).
#pragma once

#include <mysql++/mysql++.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace quav::noncancer {

// What tells the rows of one group's sectors apart: residency percentile and age bin (the
// less-than-lifetime tables, else "" and 0), home sector, gender as the run names it, race,
// source type (Pondrel, else 0), chemical and organ.
using SectorKey = std::tuple<std::string, int, int, std::string, int, int, int, int>;

class SectorValues {
 public:
  // Reads the rows of `select`, whose columns are those of SectorKey followed by risk_value, in
  // that order; the wrapper's exception propagates. Values keep the order the server gives.
  void read(mysqlpp::Connection& metrics, const std::string& select);
  // The values stored under the key; nullptr when there are none.
  const std::vector<float>* find(const std::string& percentile, int agebin, int hsect,
                                 const std::string& gender, int race, int source_type, int chemical,
                                 int organ) const;

 private:
  std::map<SectorKey, std::vector<float>> values_;
};

// The home sectors of `select` (one column), in its order.
std::vector<int> read_sectors(mysqlpp::Connection& metrics, const std::string& select);

}  // namespace quav::noncancer
