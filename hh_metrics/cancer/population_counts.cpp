// People counted into risk bins, and ranked home sectors.
#include "population_counts.h"

#include <algorithm>
#include <cmath>

namespace quav::cancer {

long long BinCounts::rounded(int position) const {
  // at() throws std::out_of_range for a position outside 0 to 6.
  const double x = counts_.at(position);
  const double f = std::floor(x);
  // A fraction of exactly 0.5 rounds up: 2.5 gives 3, while 2.4 gives 2.
  return static_cast<long long>(x - f < 0.5 ? f : std::ceil(x));
}

void rank_sectors(std::vector<RankedSector>& sectors) {
  // A stable sort keeps sectors of equal risk in their incoming list order.
  std::stable_sort(sectors.begin(), sectors.end(),
                   [](const RankedSector& a, const RankedSector& b) { return a.risk < b.risk; });
  long long total = 0;
  for (const RankedSector& s : sectors) total += s.people;
  // Each sector adds 1/n to the running sum, so 3 sectors give 0.333333, 0.666667 and 1.
  const float step = sectors.empty() ? 0.0f : 1.0f / static_cast<float>(sectors.size());
  float cum = 0.0f;
  float hsect_cum = 0.0f;
  int rank = 1;
  for (RankedSector& s : sectors) {
    // When no sector has people, every percentage is 0 and the cumulative sum stays 0.
    s.percentage =
        total == 0 ? 0.0f : static_cast<float>(s.people) / static_cast<float>(total);
    cum += s.percentage;
    s.cum_percentile = cum;
    hsect_cum += step;
    s.hsect_cum_percentile = hsect_cum;
    s.rank = rank++;
  }
}

}  // namespace quav::cancer
