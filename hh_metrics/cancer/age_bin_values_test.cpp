// The age-bin values of a home sector, worked by hand: the statistic of each bin in single
// precision, the bins filled from their neighbours, and the lifetime sum they give.
#include <gtest/gtest.h>

#include "age_bin_values.h"

namespace quav::cancer {
namespace {

HazardValue person(int bin, float value) {
  HazardValue p;
  p.age = bin;
  p.set_value(value);
  return p;
}

// Bins with maximum ages 4, 17, 39, 59, 69: durations 5, 13, 22, 20, 10.
AgeBinSet bins() {
  AgeBinSet set;
  const int max_ages[] = {4, 17, 39, 59, 69};
  int previous = -1;
  for (int b = 0; b < 5; ++b) {
    set.set_bin(b, max_ages[b], max_ages[b] - previous);
    previous = max_ages[b];
  }
  return set;
}

TEST(BinStatistic, ByThePercentileOption) {
  // 20 values 1 .. 20 given in descending order: sorted first.
  std::vector<HazardValue> values;
  for (int v = 20; v >= 1; --v) values.push_back(person(0, static_cast<float>(v)));
  EXPECT_EQ(bin_statistic(values, "95"), 19.0f);  // cumulative 19 x 0.05 reaches 0.95 first
  EXPECT_EQ(bin_statistic(values, "max"), 20.0f);
  EXPECT_EQ(bin_statistic(values, "mean"), 10.5f);
  EXPECT_EQ(bin_statistic(values, "50"), 10.0f);
  EXPECT_EQ(bin_statistic({person(0, 3.0f)}, "90"), 3.0f);
}

TEST(BinStatistic, SinglePrecisionPicksItsOwnElement) {
  // 82 values: exactly, 41 / 82 = 0.5 makes the 41st the median. In single precision the weight
  // 1/82 is 0.0121951215 and 41 of them sum to 0.49999997 < 0.5, so the 42nd is taken.
  std::vector<HazardValue> values;
  for (int v = 1; v <= 82; ++v) values.push_back(person(0, static_cast<float>(v)));
  EXPECT_EQ(bin_statistic(values, "50"), 42.0f);
}

TEST(BinValues, MissingBinsFromTheirNeighboursAndTheLifetimeSum) {
  // Persons only in bins 1 and 3 (statistics 2e-6 and 4e-6): bin 0 takes 2e-6, bin 2 the mean
  // 3e-6, bin 4 4e-6; 5 x 2e-6 + 13 x 2e-6 + 22 x 3e-6 + 20 x 4e-6 + 10 x 4e-6 = 2.22e-4, a sum
  // over the years of the bins, not divided by 70.
  AgeBinSet set = bins();
  set_bin_values(set, {person(1, 2e-6f), person(3, 4e-6f), person(2, -1.0f)}, "mean");
  EXPECT_FLOAT_EQ(set.bin(0).value(), 2e-6f);
  EXPECT_FLOAT_EQ(set.bin(2).value(), 3e-6f);
  EXPECT_FLOAT_EQ(set.bin(4).value(), 4e-6f);
  EXPECT_NEAR(set.weighted_sum(), 2.22e-4, 1e-10);

  // No person with a value: every bin stays missing and the sum is negative (no row).
  set_bin_values(set, {person(0, -1.0f)}, "max");
  EXPECT_LT(set.weighted_sum(), 0.0f);
}

}  // namespace
}  // namespace quav::cancer
