// The statistics of the noncancer cells, on the framework's list statistics.
#include "cell_statistics.h"

#include <algorithm>

#include "list_statistics.h"

namespace quav::noncancer {

// Sorts its own copy of the values and gives each the weight 1/n with a running cumulative
// fraction, then hands the list to the framework's maximum, mean or percentile. No values gives
// -1.
float cell_statistic(std::vector<float> values, const std::string& percentile, WeightSum sum) {
  if (values.empty()) return -1.0f;
  std::stable_sort(values.begin(), values.end());
  const float weight = 1.0f / static_cast<float>(values.size());
  std::vector<HazardValue> list(values.size());
  float single = 0.0f;
  double running = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    list[i].set_value(values[i]);
    list[i].weight = weight;
    // kSingle sums the float weights in float. The rounding of 1/n can carry the sum slightly
    // above the exact fraction, so a percentile lands one value later: with 100 values, "50" gives
    // the 51st value here and the 50th with double sums.
    if (sum == WeightSum::kSingle) {
      single += weight;
      list[i].cum_fraction = single;
    } else {
      running += weight;
      list[i].cum_fraction = static_cast<float>(running);
    }
  }
  if (percentile == "max") return max_value(std::move(list));
  if (percentile == "mean") return mean_value(std::move(list));
  return percentile_value(percentile_fraction(percentile), std::move(list));
}

// Each of the kBins bins takes the statistic of the non-negative values whose position equals it.
// Positions outside 0 to kBins-1 match no bin. Neighbours are filled only if some bin got a value;
// otherwise the cleared values stay.
bool build_age_profile(AgeBinSet& bins, const std::vector<BinValue>& persons,
                       const std::string& percentile) {
  bins.clear_values();
  bool any = false;
  for (int b = 0; b < AgeBinSet::kBins; ++b) {
    std::vector<float> values;
    for (const BinValue& p : persons) {
      if (p.bin == b && p.value >= 0.0f) values.push_back(p.value);
    }
    if (values.empty()) continue;
    bins.set_value(b, cell_statistic(std::move(values), percentile, WeightSum::kDouble));
    any = true;
  }
  if (any) bins.fill_missing();
  return any;
}

}  // namespace quav::noncancer
