// The people counts the hazard-bin and ranking calculators weigh home sectors with: the temporary
// Ombrel population tables read back whole, and the Pondrel sector populations, each looked up
// once per calculator. A study has 10^3 - 10^5 home sectors; a calculator asks for each sector in
// every group, so every count is read from the server once.
#pragma once

#include <mysql++/mysql++.h>

#include <map>
#include <string>
#include <tuple>

namespace quav {
class MetricsGenerator;
}

namespace quav::noncancer {

// `ombrel_pop_nc` or `ombrel_pop_agebin_nc`, as the lookups of the run object read them.
class StoredPopulations {
 public:
  // Reads the whole table; the wrapper's exception propagates.
  void load(mysqlpp::Connection& metrics, bool agebins);
  // The stored population, or -1. Without a row `ombrel_pop_nc` says so, as its lookup does;
  // `ombrel_pop_agebin_nc` holds no row where the Ombrel population database had no count.
  long long population(int agebin, int sector, const std::string& gender, int race) const;

 private:
  bool agebins_ = false;
  std::map<std::tuple<int, int, std::string, int>, long long> rows_;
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
