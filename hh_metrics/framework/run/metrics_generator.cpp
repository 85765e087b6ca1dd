// The run object of hh_metrics: its construction, and the highest window average that the
// noncancer calculators ask of the hazard age bins.
#include "metrics_generator.h"

namespace quav {

MetricsGenerator::MetricsGenerator(const DbCredentials& credentials) : credentials_(credentials) {}

float MetricsGenerator::max_window_average(int start_age, int span, int window) {
  float best = -999.0f;
  if (span < window) return best;
  for (int s = start_age; s <= start_age + span - window; ++s) {
    int first_age = s;
    const float average =
        age_bins_nc.window_average(age_bins_nc.bin_for_age(s), first_age, window, true);
    if (average > best) best = average;
  }
  return best;
}

}  // namespace quav
