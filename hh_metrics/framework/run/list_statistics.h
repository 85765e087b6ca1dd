// The statistics of a sorted list of per-person values: a percentile, the maximum and the mean, in
// single precision.
#pragma once

#include <string>
#include <vector>

#include "value_records.h"

namespace quav {

// The value of the first element whose cum_fraction is at or above `p`; the last element's value
// when none reaches it. The list is sorted ascending, with cum_fraction filled.
float percentile_value(float p, std::vector<HazardValue> list);
// The value of the last element of the sorted list.
float max_value(std::vector<HazardValue> list);
// The mean of the values of 0 or more (a negative value marks a missing one).
// Each of the three gives -1 (no value) for a list without a value to take.
float mean_value(std::vector<HazardValue> list);

// The fraction of a percentile option ("50", "90", ...): the number times 0.01, in single
// precision, so "90" gives 0.89999998.
float percentile_fraction(const std::string& percentile);

}  // namespace quav
