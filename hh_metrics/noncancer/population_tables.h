// The people counts the hazard-bin and ranking calculators weigh home sectors with: the temporary
// Ombrel population tables read back whole, and the Pondrel sector populations, each looked up
// once per calculator. A study has 10^3 - 10^5 home sectors; a calculator asks for each sector in
// every group, so every count is read from the server once and looked up by position.
#pragma once

#include <mysql++/mysql++.h>

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "sector_values.h"

namespace quav {
class MetricsGenerator;
}

namespace quav::noncancer {

// `ombrel_pop_nc` or `ombrel_pop_agebin_nc`, as the lookups of the run object read them, for the
// genders and races of a walk: one count per sector, age bin (the table of totals has the one bin
// 0), gender and race, 4 bytes each.
class StoredPopulations {
 public:
  // Reads the whole table, streamed; the wrapper's exception propagates.
  void load(mysqlpp::Connection& metrics, bool agebins, const KeyPositions& keys);
  // The position of a sector's counts, or -1 when the table has no row for it.
  int slot(int sector) const;
  // The stored population, or -1 when there is no row. Without a row `ombrel_pop_nc` says so, as
  // its lookup does; `ombrel_pop_agebin_nc` holds no row where the Ombrel population database had
  // no count. `gender` and `race` are positions of the walk's keys.
  long long population(int agebin, int gender, int race, int slot) const;

 private:
  bool agebins_ = false;
  int genders_ = 0;
  int races_ = 0;
  std::unordered_map<int, int> slots_;
  std::vector<int> counts_;  // per slot, age bin, gender and race
};

// The people behind the modelled persons of a Pondrel home sector (`pondrel_people`), from the run
// object's lookup, asked once per sector, gender and race.
class PondrelPopulations {
 public:
  PondrelPopulations(MetricsGenerator& run, mysqlpp::Connection& metrics)
      : run_(run), query_(metrics.query()) {}
  int population(int hsect, const std::string& gender, int race);

 private:
  MetricsGenerator& run_;
  mysqlpp::Query query_;
  std::map<std::tuple<int, std::string, int>, int> known_;
};

}  // namespace quav::noncancer
