// People counted into bins, and ranked home sectors.
#include "population_counts.h"

#include <algorithm>
#include <cmath>

namespace quav {

// Rounds halves upward: 2.5 has floor 2 and fraction 0.5, so it becomes 3; -2.5 has floor -3,
// fraction 0.5, so ceil gives -2.
long long round_count(double count) {
  const double whole = std::floor(count);
  return static_cast<long long>(count - whole < 0.5 ? whole : std::ceil(count));
}

void rank_sectors(std::vector<RankedSector>& sectors, ShareDivision division) {
  // The stable sort keeps sectors of equal value in their input order, which fixes their ranks.
  std::stable_sort(sectors.begin(), sectors.end(),
                   [](const RankedSector& a, const RankedSector& b) { return a.value < b.value; });
  long long total = 0;
  for (const RankedSector& s : sectors) total += s.people;
  // With four sectors each step is 0.25, so hsect_cum_percentile runs 0.25, 0.5, 0.75, 1.0 in
  // float sums.
  const float step = sectors.empty() ? 0.0f : 1.0f / static_cast<float>(sectors.size());
  float cum = 0.0f;
  float hsect_cum = 0.0f;
  int rank = 1;
  for (RankedSector& s : sectors) {
    // A zero or negative people total gives every sector a 0 share instead of dividing by it.
    if (total <= 0) {
      s.percentage = 0.0f;
    } else if (division == ShareDivision::kSingle) {
      s.percentage = static_cast<float>(s.people) / static_cast<float>(total);
    } else {
      s.percentage =
          static_cast<float>(static_cast<double>(s.people) / static_cast<double>(total));
    }
    cum += s.percentage;
    s.cum_percentile = cum;
    hsect_cum += step;
    s.hsect_cum_percentile = hsect_cum;
    s.rank = rank++;
  }
}

}  // namespace quav
