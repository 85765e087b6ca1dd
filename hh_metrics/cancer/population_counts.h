// People counted into the seven risk bins, and ranked home sectors with their shares: the two
// summaries of the population metrics. Populations are whole numbers; they are added exactly (a
// county-sized sector passes 2^24 people, beyond which a float no longer counts by ones).
#pragma once

#include <array>
#include <vector>

#include "risk_bins.h"

namespace quav::cancer {

class BinCounts {
 public:
  // Adds `people` to the bin (1 to 7) that `bins` finds for `value`.
  void add(const RiskBinSet& bins, float value, double people) {
    counts_[bins.find_bin(value) - 1] += people;
  }
  // The people of the bin at position 0 to 6, rounded half up.
  long long rounded(int position) const;

 private:
  std::array<double, RiskBinSet::kBins> counts_{};
};

// A home sector in a ranking.
struct RankedSector {
  float risk = 0.0f;
  long long hsect = 0;
  long long people = 0;
  float percentage = 0.0f;      // people / total, a fraction of 1
  float cum_percentile = 0.0f;  // running sum of the percentages
  float hsect_cum_percentile = 0.0f;  // running sum of 1 / the number of sectors
  int rank = 0;
};

// Ranks sectors given in the order of their home-sector list: ascending by risk, sectors of equal
// risk in list order; the percentage of a group without people is 0.
void rank_sectors(std::vector<RankedSector>& sectors);

}  // namespace quav::cancer
