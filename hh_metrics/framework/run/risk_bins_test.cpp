// The risk bins: which bin a value falls into and how counts are addressed.
#include "risk_bins.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quav {
namespace {

// Limits rising tenfold from 1e-6 to 1, set through set_bin's 1-based numbers.
RiskBinSet example_bins() {
  RiskBinSet set;
  const float limits[] = {1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 0.1f, 1.0f};
  for (int n = 1; n <= 7; ++n) set.set_bin(n, limits[n - 1]);
  return set;
}

TEST(RiskBins, FindBinAtAndBetweenLimits) {
  const RiskBinSet set = example_bins();
  // -1 lands in bin 1 because every limit is above it; 1.0 lands in bin 7 by equality with the
  // last limit, and 3.0 by falling through.
  const struct {
    float value;
    int bin;
  } cases[] = {
      {0.0f, 1},  {1e-6f, 1},         {2e-6f, 2}, {1e-5f, 2}, {5e-3f, 5},
      {0.1f, 6},  {0.5f, 7},          {1.0f, 7},  {3.0f, 7},  // above the last limit: bin 7
      {-1.0f, 1}, {std::nanf(""), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(set.find_bin(c.value), c.bin) << c.value;
}

// add takes the bin number and count the 0-based position: the two adds to bin 7 (2.5 and 0.5) sum
// to 3.0 at position 6.
TEST(RiskBins, AddTakesTheBinNumberAndCountThePosition) {
  RiskBinSet set = example_bins();
  set.add(7, 2.5f);
  set.add(1, 1.0f);
  set.add(7, 0.5f);
  EXPECT_EQ(set.count(6), 3.0f);
  EXPECT_EQ(set.count(0), 1.0f);
  EXPECT_EQ(set.bin(6).bin_num(), 7);
  // clear_counts zeroes the counts only; the limits stay, as the max_value check below shows.
  set.clear_counts();
  for (int position = 0; position < 7; ++position) EXPECT_EQ(set.count(position), 0.0f);
  EXPECT_EQ(set.bin(6).max_value(), 1.0f);
}

}  // namespace
}  // namespace quav
