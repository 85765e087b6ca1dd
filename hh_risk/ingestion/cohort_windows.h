// The arithmetic of the ingestion run's exposure windows: where windows start, how a cohort ages
// through a window, the lifetime divisor and the random exposure-duration tag.
#pragma once

#include <cstdint>
#include <vector>

#include "cohort_records.h"

namespace quav {

// The last time step at which an exposure window of `ed` years starts, for time steps `first` to
// `last`: windows start at every step from `first` to the result, which is never below `first`.
// A window longer than the series, counted from its first step whatever that step's number, is
// the one window at `first`.
int last_window_start(int first, int last, int ed, bool single_timestep);

// The divisor that spreads a window's dose over a lifetime: the lifetime, or the cohort's age at
// the window's end when that is larger.
int lifetime_divisor(int lifetime, int start_age, int ed);

// The age group of each year of a window of `ed` years for `cohort`: entry j is the group at the
// window's year j. A cohort whose age passes the last age of the adult group gets no such list:
// the result is false and `too_old_age` is the age that no group holds.
bool age_groups_of_window(const CohortRecord& cohort, int ed, std::vector<int>& groups,
                          int& too_old_age);

// The cancer risk of a window whose summed daily doses are `dose_sum`: the doses of 350 days a
// year spread over the lifetime divisor, times the slope factor.
double window_cancer_risk(double dose_sum, int divisor, double slope_factor);

// The exposure-duration tag for a draw `r` of 0 to 32767: 1 to 9999.
int ed_tag_of_draw(int r);

// A 15-bit pseudo-random source (the classic linear congruential generator of the C standard's
// example): draws of 0 to 32767.
class Rand15 {
 public:
  explicit Rand15(std::uint32_t seed) : state_(seed) {}
  int next();

 private:
  std::uint32_t state_;
};

}  // namespace quav
