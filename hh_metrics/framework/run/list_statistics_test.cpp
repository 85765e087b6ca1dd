// The statistics of sorted value lists, and the chemical values of the run object, in single
// precision.
#include "list_statistics.h"

#include <gtest/gtest.h>

#include "metrics_generator.h"

namespace quav {
namespace {

std::vector<HazardValue> sorted_list(const std::vector<std::pair<float, float>>& values_and_cum) {
  std::vector<HazardValue> list;
  for (const auto& [value, cum] : values_and_cum) {
    HazardValue h;
    h.set_value(value);
    h.cum_fraction = cum;
    list.push_back(h);
  }
  return list;
}

TEST(ListStatistics, PercentileMaximumAndMean) {
  const auto two = sorted_list({{1.0f, 0.5f}, {3.0f, 1.0f}});
  EXPECT_EQ(percentile_value(0.5f, two), 1.0f);  // the lower of the two
  EXPECT_EQ(percentile_value(0.51f, two), 3.0f);
  // No element reaches p: the last value.
  EXPECT_EQ(percentile_value(0.9f, sorted_list({{1.0f, 0.3f}, {2.0f, 0.6f}})), 2.0f);
  EXPECT_EQ(max_value(two), 3.0f);
  EXPECT_EQ(two[0].value(), 1.0f);  // the caller's list is unchanged
  EXPECT_EQ(mean_value(sorted_list({{-1.0f, 0}, {2.0f, 0}, {4.0f, 0}})), 3.0f);
}

TEST(ListStatistics, ListsWithoutAValueToTakeGiveNoValue) {
  EXPECT_EQ(percentile_value(0.5f, {}), -1.0f);
  EXPECT_EQ(max_value({}), -1.0f);
  EXPECT_EQ(mean_value({}), -1.0f);
  EXPECT_EQ(mean_value(sorted_list({{-1.0f, 0}, {-1.0f, 0}})), -1.0f);
}

TEST(ListStatistics, SinglePrecisionDecides) {
  // 90 x 0.01f rounds to the float nearest 0.9 (0.89999998), which an element whose running
  // fraction is that same float reaches; 99 x 0.01f rounds down to 0.98999995.
  EXPECT_EQ(percentile_fraction("50"), 0.5f);
  EXPECT_EQ(percentile_fraction("90"), 0.9f);
  EXPECT_EQ(percentile_fraction("95"), 0.95f);
  EXPECT_EQ(percentile_fraction("99"), 0.98999995f);
  EXPECT_LT(percentile_fraction("99"), 0.99f);
  const auto list = sorted_list({{1, 0.5f}, {2, 0.9f}, {3, 0.98999995f}, {4, 1.0f}});
  EXPECT_EQ(percentile_value(percentile_fraction("90"), list), 2.0f);
  EXPECT_EQ(percentile_value(percentile_fraction("99"), list), 3.0f);
  // 2^24 + 1 is 2^24 in single precision, and so is 2^24 + 1 + 1: the mean of 2^24, 1 and 1 is
  // 2^24 / 3 = 5592405.33, whose nearest float is 5592405.5 (a double sum would give 5592406).
  EXPECT_EQ(mean_value(sorted_list({{16777216.0f, 0}, {1.0f, 0}, {1.0f, 0}})), 5592405.5f);
}

TEST(ListStatistics, ChemicalValues) {
  MetricsGenerator run(DbCredentials{});
  EXPECT_EQ(run.sum_chemical_values(), 0.0f);  // an empty list
  for (float v : {-1.0f, 0.0f, 2.5f, 16777216.0f, 1.0f}) {
    ChemicalRecord c;
    c.set_value(v);
    run.chemical_list.push_back(c);
  }
  // Values above 0 in list order, in single precision (steps of 2 above 2^24): 2.5 + 2^24 =
  // 16777218.5 rounds to 16777218; adding 1 gives 16777219, halfway, which rounds to the even
  // 16777220.
  EXPECT_EQ(run.sum_chemical_values(), 16777220.0f);
  run.reset_chemical_values();
  for (const auto& c : run.chemical_list) EXPECT_EQ(c.value(), -1.0f);
  EXPECT_EQ(run.sum_chemical_values(), 0.0f);
}

}  // namespace
}  // namespace quav
