// The five age bins that divide a 70-year lifetime (ages 0 to 69), with the sums and window
// averages that the metric calculators form over one value per bin.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace mysqlpp {
class Connection;
class Query;
}  // namespace mysqlpp

namespace quav {

class ControlValues;

class AgeBin {
 public:
  AgeBin() = default;
  virtual ~AgeBin() = default;
  AgeBin(const AgeBin&) = default;
  AgeBin& operator=(const AgeBin&) = default;

  // Also resets the value to "no value".
  void set(int agebin_num, int max_age, int duration);

  int agebin_num() const { return agebin_num_; }
  int max_age() const { return max_age_; }
  int duration() const { return duration_; }
  int min_age() const { return max_age_ - duration_ + 1; }
  float value() const { return value_; }
  void set_value(float value) { value_ = value; }

  // Inserts the bin's `agebins` row with the given RType ("C" or "NC"). Returns 0, or 1 after its
  // message.
  int write(mysqlpp::Query& query, const std::string& rtype) const;

 private:
  int agebin_num_ = 0;
  int max_age_ = 0;
  int duration_ = 0;
  float value_ = -1.0f;  // negative: no value
};

// The work area of one calculator at a time: cleared, filled with one value per bin for a group of
// individuals, then combined. Window operations are called once per sector, group and residency
// period, so they stay loops over five bins.
class AgeBinSet {
 public:
  static constexpr int kBins = 5;
  static constexpr int kLastAge = 69;

  AgeBinSet() = default;
  virtual ~AgeBinSet() = default;
  AgeBinSet(const AgeBinSet&) = default;
  AgeBinSet& operator=(const AgeBinSet&) = default;

  // Reads "max age 1" .. "max age 5" (each followed by `suffix`) from the risk metrics database's
  // `control` values; the last bin always ends at 69. Returns 0, or 1 after its message.
  int read_max_ages(ControlValues& control, const std::string& suffix);
  // Writes the five `agebins` rows in order; stops at the first failure.
  int write(mysqlpp::Query& query, const std::string& rtype) const;

  AgeBin bin(int position) const { return bins_.at(position); }
  // Sets a bin directly (for callers that build a set without the control table).
  void set_bin(int position, int max_age, int duration) {
    bins_.at(position).set(position, max_age, duration);
  }
  // The number of the first bin whose maximum age is at or above `age`; 4 above every bin.
  int bin_for_age(int age) const;
  void set_value(int position, float value) { bins_.at(position).set_value(value); }
  void clear_values();
  // Gives the bins without a value the value of their neighbours.
  void fill_missing();
  // The sum of value x duration over the five bins, in single precision.
  float weighted_sum() const;
  // The 70-year average: weighted_sum times 1/70 in single precision.
  float lifetime_average() const;
  // The value-weighted years of a window of `years` starting at `start_age` in bin
  // `start_position`; a window that runs past 69 is completed below its start age. -1 when it does
  // not fit in ages 0 to 69.
  float window_sum(int start_position, int start_age, int years, bool start_at_minimum) const;
  // window_sum / years; when the window had to be completed below its start, `start_age` becomes
  // the first age of the window summed. -1 also for a window of no years (after a message).
  float window_average(int start_position, int& start_age, int years, bool start_at_minimum) const;

  // The windows that needed ages below 0 (and so had no value) since the count was last taken;
  // the count starts again from 0.
  long long take_windows_below_age_zero() const;

 private:
  // The window's sum, or nullopt (after the message) when it needs ages below 0; `start_age` moves
  // to the first age summed when the window is completed below its start.
  std::optional<float> window_walk(int start_position, int& start_age, int years,
                                   bool start_at_minimum) const;

  std::array<AgeBin, kBins> bins_{};
  // A residency period longer than the ages left to it meets such a window once per sector, group
  // and chemical group: counted here and reported once by the calculator (WindowsBelowAgeZero).
  mutable long long windows_below_age_zero_ = 0;
};

// Reports, when a calculator ends, the windows of `bins` that needed ages below 0 while it ran, in
// one message with their number (nothing when there was none).
class WindowsBelowAgeZero {
 public:
  explicit WindowsBelowAgeZero(const AgeBinSet& bins);
  ~WindowsBelowAgeZero();
  WindowsBelowAgeZero(const WindowsBelowAgeZero&) = delete;
  WindowsBelowAgeZero& operator=(const WindowsBelowAgeZero&) = delete;

 private:
  const AgeBinSet& bins_;
};

}  // namespace quav
