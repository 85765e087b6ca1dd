// The positions of key values: a value's first place in its list, texts compared as the server
// compares char(n) texts, and the number of a combination.
#include "key_positions.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Only the fields the lookups read are filled: the percentile text and the age bin.
ResidencyPeriod period(const char* percentile, int agebin) {
  ResidencyPeriod r;
  r.percentile_text = percentile;
  r.agebin_index = agebin;
  return r;
}

TEST(KeyPositions, ValuesFoundAtTheirFirstPlaceAsTheServerComparesThem) {
  SourceGroup g;
  g.set_study_area_id(1);
  g.set_facility_id(2);
  g.set_source_type_id(3);
  KeyPositions keys;
  // The lists hold duplicates on purpose: ("50", 1) at 0 and 2, "M" and "m" at 0 and 3, type 4 at
  // 0 and 2; each lookup must give the first place.
  keys.periods({period("50", 1), period("95", 1), period("50", 1), period("95", 2)})
      .groups({SourceGroup(), g})
      .types({4, 7, 4})
      .pairs({{0, 0}, {12, 3}, {12, 4}})
      .genders({"M", " ", "F", "m"})
      .races({0, 2});
  // Each lookup runs when the table is built; the description goes with it so a failing case names
  // itself.
  const struct {
    const char* what;
    int found;
    int expected;
  } cases[] = {
      {"a gender in another case", keys.gender("f"), 2},
      {"a gender listed twice, by case", keys.gender("m"), 0},
      {"all genders as a char(1) column gives them back", keys.gender(""), 1},
      {"a gender with trailing blanks", keys.gender("F  "), 2},
      {"NULL is no gender", keys.gender_field(std::nullopt), -1},
      {"a gender not listed", keys.gender("X"), -1},
      {"a period listed twice", keys.period("50", 1), 0},
      {"a period as char(4) gives it back", keys.period("95", 2), 3},
      {"a percentile of another age bin", keys.period("50", 2), -1},
      {"a group by its three ids", keys.group(1, 2, 3), 1},
      {"a group's ids in another order", keys.group(3, 2, 1), -1},
      {"a source type listed twice", keys.type(4), 0},
      {"a chemical pair", keys.pair(12, 4), 2},
      {"a pair's ids the other way", keys.pair(4, 12), -1},
      {"a race", keys.race(2), 1},
  };
  // The description is streamed into the failure message of the case that fails.
  for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST(KeyPositions, ACombinationIsOneNumberInTheOrderOfItsPositions) {
  KeyPositions keys;
  // Two periods are listed, but only types, pairs, genders and races act as radices in the number.
  keys.periods({period("", 0), period("90", 3)})
      .types({0, 5, 6})
      .pairs({{1, 0}, {2, 0}})
      .genders({"M", "F"})
      .races({1, 2, 3, 4});
  // Radices 3 types, 2 pairs, 2 genders, 4 races: ((((1*3+2)*2+1)*2+0)*4+3 = 91.
  EXPECT_EQ(keys.combination(1, 2, 1, 0, 3), 91);
  // The first position of every dimension is cell 0.
  EXPECT_EQ(keys.combination(0, 0, 0, 0, 0), 0);
  // The last position of every dimension is the total count less one: 2*3*2*2*4 - 1 = 95.
  EXPECT_EQ(keys.combination(1, 2, 1, 1, 3), 2 * 3 * 2 * 2 * 4 - 1);
  // An unknown pair makes the whole combination -1.
  EXPECT_EQ(keys.combination(0, 0, -1, 0, 0), -1);
}

}  // namespace
}  // namespace quav
