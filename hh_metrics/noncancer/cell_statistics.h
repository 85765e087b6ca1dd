// The statistics a noncancer cell stores: the mean, maximum or a percentile of the annual hazard
// of its persons (pahq), and the age-bin profile built from one such statistic per hazard age bin
// (hq_l, hq_lt).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "age_bins.h"

namespace quav::noncancer {

// How the running sum of the persons' weights (1/n each, in single precision) is carried: in
// single precision (pahq), or in double precision and stored in single precision (the age-bin
// profiles). It decides where a percentile falls when the sum of n weights misses 1.
enum class WeightSum { kSingle, kDouble };

// The statistic `percentile` names ("max", "mean", or a percentile such as "95") of `values`,
// each 0 or more; -1 for no values.
float cell_statistic(std::vector<float> values, const std::string& percentile, WeightSum sum);

// A person of a cell: the position of the person's hazard age bin (any number; only 0 to 4 count)
// and the person's value (negative: none).
struct BinValue {
  int bin;
  float value;
};

// Fills `bins` with the cell's age-bin profile: per bin the statistic of the values of its
// persons, then the bins without a value filled from their neighbours. Returns false (the values
// left at -1) when no bin received a value.
bool build_age_profile(AgeBinSet& bins, const std::vector<BinValue>& persons,
                       const std::string& percentile);

}  // namespace quav::noncancer
