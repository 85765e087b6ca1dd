// The value records: what their constructors, setters and resets keep, their ordering, the CAS
// lists of the groups and the rounding of population counts.
#include "value_records.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Only the records whose constructors pass kNoValue start at -1; ValueRecord, NumberedValue and
// SectorRank start at 0, and an organ group's CAS list and a demographic group's gender both start
// as a single blank.
TEST(ValueRecords, ConstructorsMarkWhichRecordsStartWithoutAValue) {
  EXPECT_EQ(ValueRecord().value(), 0.0f);
  EXPECT_EQ(NumberedValue().value(), 0.0f);
  EXPECT_EQ(SectorRank().value(), 0.0f);
  EXPECT_EQ(PersonValue().value(), -1.0f);
  EXPECT_EQ(ChemicalRecord().value(), -1.0f);
  EXPECT_EQ(OrganGroup().value(), -1.0f);
  EXPECT_EQ(WoeGroup().value(), -1.0f);
  EXPECT_EQ(HazardValue().value(), -1.0f);
  EXPECT_EQ(OrganGroup().cas_list(), " ");
  EXPECT_EQ(DemoGroup().gender(), " ");
}

// Each id setter ignores a negative argument rather than storing it, so a -1 after a valid id
// leaves that id in place.
TEST(ValueRecords, NegativeIdsLeaveTheFieldsAsTheyWere) {
  SourceGroup group;
  group.set_study_area_id(3);
  group.set_facility_id(4);
  group.set_source_type_id(5);
  group.set_study_area_id(-1);
  group.set_facility_id(-1);
  group.set_source_type_id(-1);
  EXPECT_EQ(group.study_area_id(), 3);
  EXPECT_EQ(group.facility_id(), 4);
  EXPECT_EQ(group.source_type_id(), 5);

  DemoGroup demo;
  demo.set_demo_grp(7);
  demo.set_race_id(2);
  demo.set_agebin(3);
  demo.set_demo_grp(-1);
  demo.set_race_id(-1);
  demo.set_agebin(-1);
  EXPECT_EQ(demo.demo_grp(), 7);
  EXPECT_EQ(demo.race_id(), 2);
  EXPECT_EQ(demo.agebin(), 3);

  PersonValue entry;
  entry.set_age(6);
  entry.set_age(-1);
  EXPECT_EQ(entry.age(), 6);
}

// Each reset clears only its own fields: HazardValue keeps person_num and age, DemoGroup keeps
// agebin, and SectorRank::set zeroes the percentage and cumulative percentile set before it.
TEST(ValueRecords, ResetsKeepWhatTheRefillDoesNotTouch) {
  HazardValue h;
  h.person_num = 17;
  h.age = 4;
  h.set_value(0.5f);
  h.weight = 0.25f;
  h.cum_fraction = 0.75f;
  h.reset();
  EXPECT_EQ(h.person_num, 17);
  EXPECT_EQ(h.age, 4);
  EXPECT_EQ(h.value(), -1.0f);
  EXPECT_EQ(h.weight, 0.0f);
  EXPECT_EQ(h.cum_fraction, 0.0f);

  DemoGroup d;
  d.set_demo_grp(3);
  d.set_race_id(2);
  d.set_agebin(4);
  d.set_gender("F");
  d.reset();
  EXPECT_EQ(d.demo_grp(), 0);
  EXPECT_EQ(d.race_id(), 0);
  // Reset empties gender, unlike the constructor, which sets it to a single blank.
  EXPECT_EQ(d.gender(), "");
  EXPECT_EQ(d.agebin(), 4);

  ChemicalRecord c;
  c.set_cas("71-43-2");
  c.set_chem_name("Benzene");
  c.set_number(3);
  c.set_value(1.0f);
  c.set_woe_id(2);
  c.set_target_organ_id(9);
  c.isCancer = c.isNoncancer = true;
  c.reset();
  EXPECT_EQ(c.CAS(), "");
  EXPECT_EQ(c.ChemName(), "");
  EXPECT_EQ(c.number(), 0);
  EXPECT_EQ(c.value(), -1.0f);
  EXPECT_EQ(c.woe_id(), 0);
  EXPECT_EQ(c.TargetOrgan_ID(), 0);
  EXPECT_FALSE(c.isCancer || c.isNoncancer);

  SectorRank s;
  s.set_percentage(0.4f);
  s.set_cum_percentile(0.9f);
  s.set(2.5f, 4001, 120.0f);
  EXPECT_EQ(s.value(), 2.5f);
  EXPECT_EQ(s.number(), 4001);
  EXPECT_EQ(s.num_people(), 120.0f);
  EXPECT_EQ(s.percentage(), 0.0f);
  EXPECT_EQ(s.cum_percentile(), 0.0f);
}

TEST(ValueRecords, SortingIsAscendingAndKeepsTheOrderOfEqualValues) {
  std::vector<SectorRank> sectors(5);
  const float values[] = {3.0f, 1.0f, 3.0f, 1.0f, 2.0f};
  // Sectors numbered 100 to 104 carry the values 3, 1, 3, 1 and 2.
  for (int i = 0; i < 5; ++i) sectors[i].set(values[i], 100 + i, 0.0f);
  // Neither of two equal values is less than the other, which is what lets the stable sort keep
  // their input order.
  EXPECT_FALSE(sectors[0].less(sectors[2]));
  EXPECT_FALSE(sectors[2].less(sectors[0]));
  sort_by_value(sectors);
  std::vector<int> order;
  for (const auto& s : sectors) order.push_back(s.number());
  // The two 1s (101, 103) and the two 3s (100, 102) keep their input order, with 104 (value 2)
  // between them.
  EXPECT_EQ(order, (std::vector<int>{101, 103, 104, 100, 102}));

  // Only the first record of each run of equal values is kept, so 103 and 102 are dropped.
  remove_equal_values(sectors);
  order.clear();
  for (const auto& s : sectors) order.push_back(s.number());
  EXPECT_EQ(order, (std::vector<int>{101, 104, 100}));
}

TEST(ValueRecords, CasListsJoinWithOneCommaAndNeverStartWithTheBlank) {
  OrganGroup organ;
  organ.append_cas("71-43-2");
  EXPECT_EQ(organ.cas_list(), "71-43-2");
  // A list that already holds a CAS number gets a comma and then the new one.
  organ.append_cas("50-00-0");
  EXPECT_EQ(organ.cas_list(), "71-43-2,50-00-0");

  WoeGroup woe;
  woe.append_cas("106-99-0");
  EXPECT_EQ(woe.cas_list(), "106-99-0");

  // Reset empties the list, and a list shorter than two characters is replaced by the next CAS
  // number rather than appended to.
  organ.reset();  // an emptied list takes the next CAS number as its first
  organ.append_cas("107-02-8");
  EXPECT_EQ(organ.cas_list(), "107-02-8");
}

TEST(ValueRecords, RoundHalfUpRoundsHalvesTowardsPositiveInfinity) {
  const struct {
    float x;
    int expected;
  } cases[] = {
      {2.4999f, 2}, {2.5f, 3},  {2.6f, 3}, {-2.5f, -2}, {-2.6f, -3}, {-2.4f, -2},
      {0.5f, 1},    {-0.5f, 0}, {3.0f, 3}, {-3.0f, -3}, {7.5f, 8},   {0.0f, 0},
  };
  // For example, 2.5 has floor 2 and a difference of exactly 0.5, so the ceiling 3 is taken; -2.5
  // has floor -3 and a difference of 0.5, giving -2; -2.6 is about 0.4 above -3 and stays -3.
  for (const auto& c : cases) EXPECT_EQ(round_half_up(c.x), c.expected) << c.x;
}

TEST(ValueRecords, RoundCountRoundsHalvesUpAndKeepsLargeCountsWhole) {
  const struct {
    double count;
    long long rounded;
  } cases[] = {{2.4999, 2}, {2.5, 3}, {0.0, 0}, {-2.5, -2}, {9007199254740991.0, 9007199254740991}};
  // The last case is 2^53 - 1: it equals its own floor, so it comes back whole as a long long.
  for (const auto& c : cases) EXPECT_EQ(round_count(c.count), c.rounded) << c.count;
}

}  // namespace
}  // namespace quav
