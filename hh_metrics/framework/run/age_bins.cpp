// The five age bins of a lifetime and the sums and window averages over their values.
#include "age_bins.h"

#include <mysql++/mysql++.h>

#include <iostream>
#include <optional>

#include "control_readers.h"
#include "control_values.h"
#include "metrics_keys.h"
#include "reported_statement.h"
#include "sql_text.h"

namespace quav {

namespace {

// 1/70 as the single-precision constant the 70-year average multiplies by.
constexpr float kOneSeventieth = 1.0f / 70.0f;

}  // namespace

// The value goes back to -1, the "no value" mark that fill_missing tests with >= 0, so a bin set
// again keeps no value from a previous group.
void AgeBin::set(int agebin_num, int max_age, int duration) {
  agebin_num_ = agebin_num;
  max_age_ = max_age;
  duration_ = duration;
  value_ = -1.0f;
}

// run_reported's status is returned as it stands; writing a bin whose row already exists fails
// with the server's duplicate message after this prefix.
int AgeBin::write(mysqlpp::Query& query, const std::string& rtype) const {
  return run_reported(query,
                      "insert into agebins (agebin_num, max_age, duration, RType) values (" +
                          std::to_string(agebin_num_) + ", " + std::to_string(max_age_) + ", " +
                          std::to_string(duration_) + ", " + sql_quote(query, rtype) + ")",
                      "Failure to write age bin#" + std::to_string(agebin_num_) + " to database; ");
}

// previous_max starts at -1 so that bin 1's duration counts age 0: a maximum of 4 gives 5 years
// (ages 0 to 4); each later bin's duration is its maximum minus the one before. The first missing,
// non-numeric or descending maximum stops the read, and the bins set before it stay set.
int AgeBinSet::read_max_ages(ControlValues& control, const std::string& suffix) {
  int previous_max = -1;
  for (int n = 1; n <= kBins; ++n) {
    const std::string key = metrics_keys::kMaxAgePrefix + std::to_string(n) + suffix;
    std::string text;
    try {
      const std::optional<std::string> found = control.find(key);
      if (!found) {
        control.messages() << "Failed to find max age for bin #" << n << " in control file."
                           << std::endl;
        return 1;
      }
      text = *found;
    } catch (const mysqlpp::Exception&) {
      control.messages() << "Error retrieving ages for bins from control file." << std::endl;
      return 1;
    }
    const auto max_age = parse_whole_number(text);
    if (!max_age) {
      control.messages() << "Maximum age for bin #" << n
                         << " in control file is not a whole number: " << text << std::endl;
      return 1;
    }
    int m = *max_age;
    // The last bin is made to end at 69 whatever is read: a maximum of 75 becomes 69, with a
    // message, and after 59 gives a duration of 10.
    if (n == kBins && m != kLastAge) {
      control.messages() << "Resetting maximum age for last age bin to 69 years." << std::endl;
      m = kLastAge;
    }
    // A bin that ends below the one before it would have a negative duration and weigh ages twice
    // in every lifetime sum; one that ends at the same age holds no year and weighs nothing.
    if (m < previous_max) {
      control.messages() << "Maximum age for bin #" << n << " (" << m
                         << ") must not be below the one before it (" << previous_max
                         << "): the age bins must ascend from age 0 to 69." << std::endl;
      return 1;
    }
    // n counts the control keys from 1; the bins are stored and numbered from 0.
    bins_[n - 1].set(n - 1, m, m - previous_max);
    previous_max = m;
  }
  return 0;
}

int AgeBinSet::write(mysqlpp::Query& query, const std::string& rtype) const {
  for (const AgeBin& b : bins_) {
    if (int status = b.write(query, rtype); status != 0) return status;
  }
  return 0;
}

// The first bin whose maximum reaches the age wins, so ages below 0 fall in bin 0, and a bin of no
// years whose maximum equals its predecessor's is never chosen.
int AgeBinSet::bin_for_age(int age) const {
  for (const AgeBin& b : bins_) {
    if (b.max_age() >= age) return b.agebin_num();
  }
  return kBins - 1;
}

void AgeBinSet::clear_values() {
  for (AgeBin& b : bins_) b.set_value(-1.0f);
}

// Validity is judged once, before any filling, so a bin filled here never counts as a later valid
// neighbour; the left neighbour, though, is read as it is now, filled or not. With {-1, 2, -1, -1,
// 8}: bin 2 is (2 + 8) / 2 = 5, then bin 3 is (5 + 8) / 2 = 6.5. Bin 0 stays -1 when no bin has a
// value, and the rest then copy it.
void AgeBinSet::fill_missing() {
  std::array<bool, kBins> valid{};
  for (int i = 0; i < kBins; ++i) valid[i] = bins_[i].value() >= 0.0f;

  auto first_valid_after = [&](int i) {
    for (int j = i + 1; j < kBins; ++j) {
      if (valid[j]) return j;
    }
    return -1;
  };
  for (int i = 0; i < kBins; ++i) {
    if (valid[i]) continue;
    if (i == 0) {
      if (const int j = first_valid_after(0); j >= 0) bins_[0].set_value(bins_[j].value());
    } else if (i == kBins - 1) {
      bins_[i].set_value(bins_[i - 1].value());
    } else if (const int j = first_valid_after(i); j >= 0) {
      const float mid = (bins_[i - 1].value() + bins_[j].value()) * 0.5f;
      bins_[i].set_value(mid);
    } else {
      bins_[i].set_value(bins_[i - 1].value());
    }
  }
}

// Missing values are not skipped: a set with no values sums to -1 x 70 = -70.
float AgeBinSet::weighted_sum() const {
  float sum = 0.0f;
  for (const AgeBin& b : bins_) {
    const float term = b.value() * static_cast<float>(b.duration());
    sum += term;
  }
  return sum;
}

float AgeBinSet::lifetime_average() const {
  const float average = weighted_sum() * kOneSeventieth;
  return average;
}

// The forward pass fills the window bin by bin up to each maximum: from age 5 in bin 1 for 20
// years it takes 13 years (5 to 17) x 2 = 26, then the 7 left fit in bin 2 (18 to 24) x 3 = 21, a
// sum of 47.
std::optional<float> AgeBinSet::window_walk(int start_position, int& start_age, int years,
                                            bool start_at_minimum) const {
  if (start_position < 0 || start_position >= kBins) {
    std::cerr << "Age bin #" << start_position << " does not exist; a window must start in bin #0 "
              << "to #4." << std::endl;
    return std::nullopt;
  }
  float sum = 0.0f;
  int age = start_age;
  int remaining = years;
  for (int i = start_position; i < kBins; ++i) {
    const int max = bins_[i].max_age();
    if (age + remaining - 1 <= max) {
      const float term = bins_[i].value() * static_cast<float>(remaining);
      sum += term;
      return sum;
    }
    const int taken = max - age + 1;
    const float term = bins_[i].value() * static_cast<float>(taken);
    sum += term;
    remaining -= taken;
    age = max + 1;
  }
  // The window runs past the last age: the years still to place are counted below its start.
  int highest = start_age - 1;
  // When the window began inside its bin, the ages below its start in that same bin are still
  // unused, so the backward walk starts there; at a bin's lowest age it starts one bin down. From
  // 65 in bin 4 for 10 years: 65 to 69 forward, then 60 to 64 backward, and start_age becomes 60.
  for (int j = start_at_minimum ? start_position - 1 : start_position; j >= 0; --j) {
    const int lowest = bins_[j].min_age();
    if (highest - remaining + 1 >= lowest) {
      const float term = bins_[j].value() * static_cast<float>(remaining);
      sum += term;
      start_age = highest - remaining + 1;
      return sum;
    }
    const int taken = highest - lowest + 1;
    const float term = bins_[j].value() * static_cast<float>(taken);
    sum += term;
    remaining -= taken;
    highest = lowest - 1;
  }
  // All ages down to 0 were used and years remain: the window is counted rather than reported
  // here, and start_age is left as it was.
  ++windows_below_age_zero_;
  return std::nullopt;
}

float AgeBinSet::window_sum(int start_position, int start_age, int years,
                            bool start_at_minimum) const {
  // start_age is passed by value here, so a window completed below its start moves nothing for the
  // caller.
  return window_walk(start_position, start_age, years, start_at_minimum).value_or(-1.0f);
}

float AgeBinSet::window_average(int start_position, int& start_age, int years,
                                bool start_at_minimum) const {
  // A residency of no years sums to 0 and has no average; 0 / 0 would reach the tables as NaN.
  if (years <= 0) {
    std::cerr << "A window of " << years << " years has no average value." << std::endl;
    return -1.0f;
  }
  // The caller's start_age is written only once the walk has given a sum, so a window that does
  // not fit leaves it unchanged.
  int first_age = start_age;
  const auto sum = window_walk(start_position, first_age, years, start_at_minimum);
  if (!sum) return -1.0f;
  start_age = first_age;
  // From 60 in bin 4 for 15 years the sum is 70 over ages 55 to 69, giving 70 / 15, with start_age
  // moved to 55.
  const float average = *sum / static_cast<float>(years);
  return average;
}

// The counter is mutable so that the const window walks can count; taking it returns the count and
// sets it back to 0.
long long AgeBinSet::take_windows_below_age_zero() const {
  const long long taken = windows_below_age_zero_;
  windows_below_age_zero_ = 0;
  return taken;
}

WindowsBelowAgeZero::WindowsBelowAgeZero(const AgeBinSet& bins) : bins_(bins) {
  // Taking the count here leaves only windows met during this object's life for the destructor to
  // report.
  bins_.take_windows_below_age_zero();  // windows of an earlier calculation are not this one's
}

WindowsBelowAgeZero::~WindowsBelowAgeZero() {
  // One message per calculator, with "case" or "cases" chosen by the count; a count of 0 prints
  // nothing.
  if (const long long n = bins_.take_windows_below_age_zero(); n > 0) {
    std::cerr << "Went below age bin #0 when calculating less-than-lifetime cancer risk (" << n
              << (n == 1 ? " case)." : " cases).") << std::endl;
  }
}

}  // namespace quav
