// The people of the age bins of a home sector, gender and race, as a fill of the temporary
// population tables counts them: one statement on `AgePop` for every bin of the sector.
#pragma once

#include <mysql++/mysql++.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "age_bins.h"
#include "population_reads.h"

namespace quav {

class MetricsGenerator;

// The people of the age bins of `bins` in one home sector, gender and race at a time: for each bin
// what MetricsGenerator::agebin_population gives for its ages, with the same messages in the same
// order, from one statement on `AgePop` for every bin of the sector and the `Ages` rows of each bin
// read once. When that statement or a number in it cannot be read, every bin is looked up by
// agebin_population itself, whose statements meet and report the failure as they always have.
// A fill calls it once per sector, gender and race (10^3 - 10^6 times).
class AgeBinPeople {
 public:
  AgeBinPeople(MetricsGenerator& run, const AgeBinSet& bins, mysqlpp::Query& agepop,
               mysqlpp::Query& ages)
      : run_(run), bins_(bins), agepop_(agepop), ages_(ages) {}

  // Reads the sector's people; nothing is printed yet.
  void read(const std::string& gender, int race, int hsect);
  // The people of bin `i` (0 to 4) of the sector read last, -1 where none are known, with the
  // messages of its lookup.
  int of_bin(int i);

 private:
  // The `Ages` rows of the window that starts at `lowest_age`, as agebin_population reads them;
  // nullopt when they cannot be read.
  std::optional<std::vector<AgesRow>> ages_rows(int lowest_age);

  MetricsGenerator& run_;
  const AgeBinSet& bins_;
  mysqlpp::Query& agepop_;
  mysqlpp::Query& ages_;
  std::map<int, std::vector<AgesRow>> ages_read_;  // by lowest age
  // The sector read last.
  std::string gender_;
  int race_ = 0;
  int hsect_ = 0;
  bool one_by_one_ = false;  // its bins are looked up by agebin_population
  std::array<std::vector<AgesRow>, AgeBinSet::kBins> windows_;
  std::map<int, std::vector<int>> counts_;  // of each `Ages` bin, in the order returned
};

}  // namespace quav
