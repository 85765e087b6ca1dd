// The value of each age bin of a home sector.
#include "age_bin_values.h"

#include "list_statistics.h"

namespace quav::cancer {

float bin_statistic(std::vector<HazardValue> values, const std::string& percentile) {
  sort_by_value(values);
  // Each value weighs 1/N, worked out in double and stored as a float, so 4 values give 0.25 and
  // cumulative fractions 0.25, 0.5, 0.75, 1.0. `values` must not be empty; set_bin_values only
  // passes a bin that has persons.
  const float weight = static_cast<float>(1.0 / static_cast<double>(values.size()));
  double running = 0.0;
  for (HazardValue& v : values) {
    v.weight = weight;
    running += weight;
    v.cum_fraction = static_cast<float>(running);
  }
  // Any text other than "max" or "mean" is read as a percentile and looked up against the
  // cumulative fractions set above.
  if (percentile == "max") return max_value(values);
  if (percentile == "mean") return mean_value(values);
  return percentile_value(percentile_fraction(percentile), values);
}

void set_bin_values(AgeBinSet& bins, const std::vector<HazardValue>& persons,
                    const std::string& percentile) {
  bins.clear_values();
  for (int b = 0; b < AgeBinSet::kBins; ++b) {
    std::vector<HazardValue> in_bin;
    for (const HazardValue& p : persons) {
      if (p.age == b && p.value() >= 0.0f) in_bin.push_back(p);
    }
    if (in_bin.empty()) continue;
    const float value = bin_statistic(in_bin, percentile);
    // A negative statistic leaves the bin unset, so fill_missing treats it like a bin without
    // persons.
    if (value >= 0.0f) bins.set_value(b, value);
  }
  // This runs only after every bin has been tried, so a missing bin can see values on both sides.
  // When no bin got a value, all stay missing.
  bins.fill_missing();
}

}  // namespace quav::cancer
