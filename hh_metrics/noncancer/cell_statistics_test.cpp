// The statistics of a noncancer cell, without a server: where a percentile falls with running
// weight sums in single and in double precision, the mean and maximum, and the age-bin profile
// with its missing bins filled.
#include "cell_statistics.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quav::noncancer {
namespace {

std::vector<float> one_to(int n) {
  std::vector<float> values(n);
  std::iota(values.begin(), values.end(), 1.0f);
  std::reverse(values.begin(), values.end());  // the statistic sorts them itself
  return values;
}

TEST(CellStatistic, WherePercentilesFall) {
  // Values 1 to n, so the statistic is the position taken. The single-precision sums of n weights
  // of 1/n run a little above the exact fractions, the double sums stored in single precision
  // not: 100 persons give the 51st, 91st, 96th and 100th value in single precision (pahq) and
  // the 50th, 90th, 95th and 99th with double sums (the age-bin profiles).
  const struct {
    int n;
    const char* percentile;
    WeightSum sum;
    float expected;
  } cases[] = {
      {100, "50", WeightSum::kSingle, 51}, {100, "90", WeightSum::kSingle, 91},
      {100, "95", WeightSum::kSingle, 96}, {100, "99", WeightSum::kSingle, 100},
      {100, "50", WeightSum::kDouble, 50}, {100, "90", WeightSum::kDouble, 90},
      {100, "95", WeightSum::kDouble, 95}, {100, "99", WeightSum::kDouble, 99},
      {10, "90", WeightSum::kSingle, 9},   {10, "95", WeightSum::kSingle, 10},
      {20, "95", WeightSum::kSingle, 19},  {2, "50", WeightSum::kDouble, 1},
      {1, "99", WeightSum::kSingle, 1},    {1, "50", WeightSum::kDouble, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_statistic(one_to(c.n), c.percentile, c.sum), c.expected)
        << c.n << " values, " << c.percentile
        << (c.sum == WeightSum::kSingle ? " single" : " double");
  }
}

TEST(CellStatistic, MeanMaximumAndNoValue) {
  EXPECT_EQ(cell_statistic({0.5f, 0.125f, 0.25f}, "mean", WeightSum::kSingle), 0.875f / 3.0f);
  EXPECT_EQ(cell_statistic({0.5f, 0.125f, 0.25f}, "max", WeightSum::kSingle), 0.5f);
  EXPECT_EQ(cell_statistic({0.0f}, "mean", WeightSum::kDouble), 0.0f);
  EXPECT_EQ(cell_statistic({}, "95", WeightSum::kSingle), -1.0f);
}

class AgeProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    const int maxima[] = {4, 17, 29, 49, 69};
    int previous = -1;
    for (int i = 0; i < 5; ++i) {
      bins_.set_bin(i, maxima[i], maxima[i] - previous);
      previous = maxima[i];
    }
  }
  std::vector<float> values() const {
    std::vector<float> v;
    for (int i = 0; i < 5; ++i) v.push_back(bins_.bin(i).value());
    return v;
  }
  AgeBinSet bins_;
};

TEST_F(AgeProfile, MissingBinsFilledFromTheirNeighbours) {
  // Bins 0 and 4 at 0 and 8: bin 1 = (0 + 8) / 2, bin 2 = (4 + 8) / 2, bin 3 = (6 + 8) / 2.
  ASSERT_TRUE(build_age_profile(bins_, {{0, 0.0f}, {4, 8.0f}}, "max"));
  EXPECT_EQ(values(), (std::vector<float>{0, 4, 6, 7, 8}));
  // Only bin 2 set: every bin takes its value, and so does the 70-year average.
  ASSERT_TRUE(build_age_profile(bins_, {{2, 0.25f}, {2, -1.0f}}, "mean"));
  EXPECT_EQ(values(), (std::vector<float>(5, 0.25f)));
  EXPECT_NEAR(bins_.lifetime_average(), 0.25f, 1e-7f);
}

TEST_F(AgeProfile, OnlyValuesOfBins0To4Count) {
  // Two persons in bin 1 at "50": the smaller value. A bin position outside 0 to 4 counts nowhere.
  ASSERT_TRUE(build_age_profile(bins_, {{1, 3.0f}, {1, 1.0f}, {7, 9.0f}}, "50"));
  EXPECT_EQ(values(), (std::vector<float>(5, 1.0f)));
  EXPECT_FALSE(build_age_profile(bins_, {{5, 1.0f}, {0, -1.0f}}, "max"));
  EXPECT_EQ(values(), (std::vector<float>(5, -1.0f)));
}

}  // namespace
}  // namespace quav::noncancer
