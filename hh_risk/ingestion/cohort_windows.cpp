// The arithmetic of the ingestion run's exposure windows: where windows start, how a cohort ages
// through a window, the lifetime divisor and the random exposure-duration tag.
#include "cohort_windows.h"

#include <algorithm>
#include <cmath>

namespace quav {

namespace {
// 350 exposure days a year: 1 - 15/365 as a double.
constexpr double kExposedFractionOfYear = 0.9589041095890412;
// The single-precision value nearest to 9999/32767: a draw of 32767 still gives tag 9999.
constexpr float kTagsPerDraw = 0.30515456f;
}  // namespace

int last_window_start(int first, int last, int ed, bool single_timestep) {
  if (ed > last - first + 1 || single_timestep || first >= last) return first;
  return last - ed + 1;
}

int lifetime_divisor(int lifetime, int start_age, int ed) {
  return std::max(lifetime, start_age + ed - 1);
}

bool age_groups_of_window(const CohortRecord& cohort, int ed, std::vector<int>& groups,
                          int& too_old_age) {
  groups.clear();
  int age = cohort.start_age;
  int group = cohort.first_group;
  for (int year = 0; year < ed; ++year, ++age) {
    if (cohort.age_groups[group].last_age < age) ++group;
    if (group >= kAgeGroups) {
      too_old_age = age;
      return false;
    }
    groups.push_back(group);
  }
  return true;
}

double window_cancer_risk(double dose_sum, int divisor, double slope_factor) {
  return dose_sum * kExposedFractionOfYear / divisor * slope_factor;
}

int ed_tag_of_draw(int r) {
  return static_cast<int>(std::floor(r * static_cast<double>(kTagsPerDraw))) + 1;
}

int Rand15::next() {
  state_ = state_ * 1103515245u + 12345u;
  return static_cast<int>((state_ / 65536u) % 32768u);
}

}  // namespace quav
