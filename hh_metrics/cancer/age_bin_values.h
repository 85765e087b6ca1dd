// The value of each age bin of a home sector: the statistic that the run's percentile option names
// over the annual risks of the bin's persons, in single precision as the metrics are defined.
#pragma once

#include <string>
#include <vector>

#include "age_bins.h"
#include "value_records.h"

namespace quav::cancer {

// The statistic ("max", "mean" or a percentile such as "95") of values of 0 or more, taken in the
// order of the persons: sorted ascending, each weighed 1/N in single precision, its cumulative
// fraction the running sum of the weights (carried in double, stored in single precision).
float bin_statistic(std::vector<HazardValue> values, const std::string& percentile);

// Clears the values of `bins`, gives each bin the statistic of its persons' values of 0 or more
// (each person's `age` holds its bin position), and fills the bins without one from their
// neighbours. A person with a negative value counts in no bin.
void set_bin_values(AgeBinSet& bins, const std::vector<HazardValue>& persons,
                    const std::string& percentile);

}  // namespace quav::cancer
