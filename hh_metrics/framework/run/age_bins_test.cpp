// The age bins: which bin an age falls into, how missing values are filled, and the sums and
// window averages over a lifetime of 70 years (values chosen so that every expected sum is exact).
#include "age_bins.h"

#include <gtest/gtest.h>

#include <array>

#include "metrics_generator.h"

namespace quav {
namespace {

// Maximum ages 4, 17, 39, 59, 69: durations 5, 13, 22, 20, 10, lowest ages 0, 5, 18, 40, 60.
AgeBinSet example_bins(const std::array<float, 5>& values = {1, 2, 3, 4, 5}) {
  AgeBinSet set;
  const int max_ages[] = {4, 17, 39, 59, 69};
  int previous = -1;
  for (int i = 0; i < 5; ++i) {
    set.set_bin(i, max_ages[i], max_ages[i] - previous);
    previous = max_ages[i];
    set.set_value(i, values[i]);
  }
  return set;
}

TEST(AgeBins, BinsOfTheExampleCoverAges0To69) {
  const AgeBinSet set = example_bins();
  const int durations[] = {5, 13, 22, 20, 10};
  const int lowest[] = {0, 5, 18, 40, 60};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(set.bin(i).agebin_num(), i);
    EXPECT_EQ(set.bin(i).duration(), durations[i]);
    EXPECT_EQ(set.bin(i).min_age(), lowest[i]);
  }
}

TEST(AgeBins, BinForAge) {
  const AgeBinSet set = example_bins();
  const struct {
    int age, bin;
  } cases[] = {{-3, 0}, {0, 0},  {4, 0},  {5, 1},  {17, 1}, {18, 2}, {39, 2},
               {40, 3}, {59, 3}, {60, 4}, {69, 4}, {70, 4}, {85, 4}};
  for (const auto& c : cases) EXPECT_EQ(set.bin_for_age(c.age), c.bin) << c.age;
}

TEST(AgeBins, FillMissingTakesNeighboursJudgedBeforeFilling) {
  const struct {
    std::array<float, 5> in, out;
  } cases[] = {
      {{-1, 2, -1, -1, 8}, {2, 2, 5, 6.5f, 8}},  // (2 + 8) / 2, then (5 + 8) / 2
      {{1, -1, -1, -1, -1}, {1, 1, 1, 1, 1}},   {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}},
      {{-1, -1, -1, -1, 3}, {3, 3, 3, 3, 3}},   {{1, -1, 3, -1, -1}, {1, 2, 3, 3, 3}},
      {{-2, 4, -0.5f, 6, 7}, {4, 4, 5, 6, 7}},  // any negative value is missing
  };
  for (const auto& c : cases) {
    AgeBinSet set = example_bins(c.in);
    set.fill_missing();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.bin(i).value(), c.out[i]) << "bin " << i;
  }
}

TEST(AgeBins, WeightedSumAndLifetimeAverage) {
  // 1x5 + 2x13 + 3x22 + 4x20 + 5x10 = 227.
  const AgeBinSet set = example_bins();
  EXPECT_EQ(set.weighted_sum(), 227.0f);
  EXPECT_FLOAT_EQ(set.lifetime_average(), 227.0f / 70.0f);

  AgeBinSet empty = example_bins();
  empty.clear_values();
  EXPECT_EQ(empty.weighted_sum(), -70.0f);  // missing values count like any other
}

TEST(AgeBins, WindowSums) {
  const AgeBinSet set = example_bins();
  const struct {
    int position, start, years;
    bool at_minimum;
    float sum;
  } cases[] = {
      {4, 60, 15, true, 70},   // ages 60-69 of bin 4 (10x5) and 55-59 of bin 3 (5x4)
      {4, 60, 15, false, 70},  // the backward walk finds no age of bin 4 below 60
      {2, 25, 10, false, 30},  // within bin 2
      {1, 5, 20, true, 47},    // ages 5-17 of bin 1 (13x2) and 18-24 of bin 2 (7x3)
      {4, 65, 10, false, 50},  // 65-69 forward, then 60-64 of the same bin
      {0, 0, 70, true, 227},   // a 70-year window is the whole weighted sum
      {3, 40, 70, true, 227},  // whatever its start
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set.window_sum(c.position, c.start, c.years, c.at_minimum), c.sum)
        << c.position << "/" << c.start << "/" << c.years;
  }
}

TEST(AgeBins, WindowsThatNeedAgesBelow0DoNotFitAndAreReportedOnceWithTheirNumber) {
  const AgeBinSet set = example_bins();
  set.window_sum(0, 0, 71, true);  // before the calculator: not its case
  ::testing::internal::CaptureStderr();
  {
    const WindowsBelowAgeZero report(set);
    EXPECT_EQ(set.window_sum(0, 0, 71, true), -1.0f);
    int start = 0;
    EXPECT_EQ(set.window_average(0, start, 71, true), -1.0f);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(set.window_sum(4, 60, 80, false), -1.0f);
    EXPECT_EQ(set.window_sum(0, 0, 70, true), 227.0f);  // fits: no case
  }
  {
    const WindowsBelowAgeZero report(set);  // a calculator whose windows all fit says nothing
    EXPECT_EQ(set.window_sum(2, 25, 10, false), 30.0f);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Went below age bin #0 when calculating less-than-lifetime cancer risk (3 cases).\n");
}

TEST(AgeBins, WindowOfNoYearsHasNoAverage) {
  // A residency of 0 years sums to 0, and 0 / 0 is no number: it gives no value, as a window that
  // does not fit does, so that nothing but a number or -1 reaches a metric table.
  const AgeBinSet set = example_bins();
  EXPECT_EQ(set.window_sum(2, 25, 0, false), 0.0f);
  ::testing::internal::CaptureStderr();
  int start = 25;
  EXPECT_EQ(set.window_average(2, start, 0, false), -1.0f);
  EXPECT_EQ(start, 25);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "A window of 0 years has no average value.\n");
}

TEST(AgeBins, WindowAverageMovesTheStartOnlyWhenTheWindowIsCompletedBelowIt) {
  const AgeBinSet set = example_bins();
  int start = 60;
  EXPECT_EQ(set.window_average(4, start, 15, true), 70.0f / 15.0f);
  EXPECT_EQ(start, 55);

  start = 65;
  EXPECT_EQ(set.window_average(4, start, 10, false), 5.0f);
  EXPECT_EQ(start, 60);

  start = 25;
  EXPECT_EQ(set.window_average(2, start, 10, false), 3.0f);
  EXPECT_EQ(start, 25);
}

TEST(AgeBins, MaxWindowAverageScansEveryWindowOfTheSpan) {
  MetricsGenerator run(DbCredentials{});
  // Bin values 5, 1, 1, 1, 2: the window 0-6 averages (5x5 + 2x1) / 7, the highest of all; from
  // age 50 on the highest is 63-69, all in bin 4.
  run.age_bins_nc = example_bins({5, 1, 1, 1, 2});
  EXPECT_EQ(run.max_window_average(0, 70, 7), 27.0f / 7.0f);
  EXPECT_EQ(run.max_window_average(50, 20, 7), 2.0f);
  EXPECT_EQ(run.max_window_average(50, 7, 7), 1.0f);  // the one window 50-56
  EXPECT_EQ(run.max_window_average(50, 6, 7), -999.0f);
}

}  // namespace
}  // namespace quav
