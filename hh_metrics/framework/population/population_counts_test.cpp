// Bin counts and sector rankings, worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "population_counts.h"

namespace quav {
namespace {

RiskBinSet limits() {
  RiskBinSet set;
  const float max[] = {1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 1e-1f, 1.0f};
  for (int n = 1; n <= 7; ++n) set.set_bin(n, max[n - 1]);
  return set;
}

TEST(BinCounts, PeopleIntoTheBinsOfTheirRisks) {
  const RiskBinSet set = limits();
  BinCounts counts;
  counts.add(set, 5e-6f, 100);   // bin 2
  counts.add(set, 5e-3f, 250);   // bin 5
  counts.add(set, 1e-5f, 40);    // at the limit of bin 2: in bin 2
  counts.add(set, 3.0f, 7);      // above the last limit: bin 7
  const long long expected[] = {0, 140, 0, 0, 250, 0, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(counts.rounded(i), expected[i]) << "bin " << i + 1;

  // Counted exactly past 2^24, where a float no longer holds every whole number.
  BinCounts large;
  large.add(set, 1e-7f, 16777217);
  large.add(set, 1e-7f, 1);
  EXPECT_EQ(large.rounded(0), 16777218);
  // Halves round up.
  BinCounts half;
  half.add(set, 1e-7f, 2.5);
  EXPECT_EQ(half.rounded(0), 3);
}

TEST(RankSectors, RanksSharesAndCumulativeShares) {
  // Sectors in home-sector order; 20 and 30 share a risk and keep that order.
  std::vector<RankedSector> s(4);
  s[0].hsect = 10, s[0].value = 3e-5f, s[0].people = 100;
  s[1].hsect = 20, s[1].value = 1e-5f, s[1].people = 300;
  s[2].hsect = 30, s[2].value = 1e-5f, s[2].people = 0;
  s[3].hsect = 40, s[3].value = 2e-5f, s[3].people = 100;
  rank_sectors(s, ShareDivision::kSingle);
  const long long order[] = {20, 30, 40, 10};
  const float share[] = {0.6f, 0.0f, 0.2f, 0.2f};
  const float cum[] = {0.6f, 0.6f, 0.8f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].hsect, order[i]);
    EXPECT_EQ(s[i].rank, i + 1);
    EXPECT_FLOAT_EQ(s[i].percentage, share[i]);
    EXPECT_FLOAT_EQ(s[i].cum_percentile, cum[i]);
    EXPECT_FLOAT_EQ(s[i].hsect_cum_percentile, 0.25f * (i + 1));
  }

  // A group without people: shares of 0, never a division by 0.
  std::vector<RankedSector> none(2);
  rank_sectors(none, ShareDivision::kDouble);
  EXPECT_EQ(none[0].percentage, 0.0f);
  EXPECT_EQ(none[1].cum_percentile, 0.0f);
}

TEST(RankSectors, TheShareIsDividedInTheRankingsOwnPrecision) {
  // 16777217 of 16777219 people. As floats the counts are 16777216 and 16777220 (the nearest
  // floats past 2^24, a tie going to the even one), whose quotient 1 - 4/16777220 rounds to the
  // float 1 - 2^-22; as doubles the quotient 1 - 2/16777219 rounds to the float 1 - 2^-23.
  const struct {
    ShareDivision division;
    float share;
  } cases[] = {{ShareDivision::kSingle, 1.0f - std::ldexp(1.0f, -22)},
               {ShareDivision::kDouble, 1.0f - std::ldexp(1.0f, -23)}};
  for (const auto& c : cases) {
    std::vector<RankedSector> s(2);
    s[0].hsect = 1, s[0].value = 1.0f, s[0].people = 16777217;
    s[1].hsect = 2, s[1].value = 2.0f, s[1].people = 2;
    rank_sectors(s, c.division);
    EXPECT_EQ(s[0].percentage, c.share);
  }
}

}  // namespace
}  // namespace quav
