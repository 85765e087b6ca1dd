// The statistics of a sorted list of per-person values, in single precision.
#include "list_statistics.h"

#include <cstdlib>

namespace quav {

float percentile_value(float p, std::vector<HazardValue> list) {
  if (list.empty()) return kNoValue;
  for (const HazardValue& h : list) {
    if (h.cum_fraction >= p) return h.value();
  }
  // Reached only when every cum_fraction, the last included, stays below p.
  return list.back().value();
}

float max_value(std::vector<HazardValue> list) {
  if (list.empty()) return kNoValue;
  return list.back().value();
}

float mean_value(std::vector<HazardValue> list) {
  float sum = 0.0f;
  float count = 0.0f;
  for (const HazardValue& h : list) {
    // Negative values are skipped as missing; sum and count stay in float, so large sums lose low
    // digits.
    if (h.value() < 0.0f) continue;
    sum += h.value();
    count += 1.0f;
  }
  if (count == 0.0f) return kNoValue;  // never 0 / 0
  const float mean = sum / count;
  return mean;
}

float percentile_fraction(const std::string& percentile) {
  // strtod reads the leading number and ignores the rest; text with no number, such as "mean",
  // gives 0.
  const float number = static_cast<float>(std::strtod(percentile.c_str(), nullptr));
  const float fraction = number * 0.01f;
  return fraction;
}

}  // namespace quav
