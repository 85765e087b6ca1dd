// The arithmetic of the ingestion run's exposure windows, checked against hand-worked cases.
#include "cohort_windows.h"

#include <gtest/gtest.h>

#include "sql_text.h"

namespace quav {
namespace {

TEST(CohortWindows, LastWindowStart) {
  struct Case {
    int first, last, ed;
    bool single;
    int expected;  // windows start at first..expected
  };
  const Case cases[] = {
      {1, 30, 10, false, 21},  // 30 - 10 + 1
      {1, 30, 30, false, 1},   // one window that covers every step
      {1, 30, 40, false, 1},   // longer than the steps: one window from the first
      {0, 29, 30, false, 0},   // 30 steps from 0: one window that covers them
      {0, 29, 31, false, 0},
      {5, 30, 10, false, 21},  // 30 - 10 + 1
      {5, 30, 26, false, 5},   // 26 steps from 5: one window that covers them
      {5, 30, 30, false, 5},   // longer than the 26 steps, though not than step 30
      {5, 16, 14, false, 5},
      {61, 72, 70, false, 61},  // a lifetime window over steps numbered past 70
      {75, 78, 2, false, 77},
      {75, 78, 6, false, 75},
      {1, 30, 10, true, 1},    // one window at the first step
      {5, 30, 10, true, 5},
      {7, 7, 3, false, 7},     // a single time step
      {1, 3, 2, false, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(last_window_start(c.first, c.last, c.ed, c.single), c.expected)
        << c.first << ".." << c.last << " ED " << c.ed;
  }
}

TEST(CohortWindows, LifetimeDivisorIsTheLifetimeOrTheAgeAtTheWindowsEnd) {
  EXPECT_EQ(lifetime_divisor(70, 20, 2), 70);
  EXPECT_EQ(lifetime_divisor(70, 20, 51), 70);  // 20 + 51 - 1 = 70
  EXPECT_EQ(lifetime_divisor(70, 20, 60), 79);
}

TEST(CohortWindows, CancerRiskOfATwoYearAdultWindow) {
  // Doses 0.001 + 0.002 over 2 years, slope 0.5: 0.003 * (350/365) / 70 * 0.5 = 2.05479e-05, as
  // the single-precision value goes into the statement.
  EXPECT_EQ(sql_real(static_cast<float>(window_cancer_risk(0.003, 70, 0.5))), "2.05479e-05");
  EXPECT_EQ(sql_real(static_cast<float>(window_cancer_risk(0.006, 70, 0.5))), "4.10959e-05");
}

CohortRecord cohort_of(long long age_code, const char* ed_type = "95") {
  CohortRecord cohort;
  cohort.ED_type = ed_type;
  cohort.init(1, age_code, "R", "test");
  return cohort;
}

TEST(CohortWindows, CohortsStartInTheGroupOfTheirAgeCode) {
  struct Case {
    long long code;
    const char* ed_type;
    int first_group, start_age;
  };
  const Case cases[] = {
      {0, "95", 0, 0},  {-1, "95", 0, 0}, {4, "95", 1, 3}, {4, "LF", 1, 1}, {0, "lf", 0, 0},
      {3, "95", 2, 8},  {7, "95", 2, 8},  {2, "95", 3, 15}, {1, "95", 4, 20},
  };
  for (const Case& c : cases) {
    const CohortRecord cohort = cohort_of(c.code, c.ed_type);
    EXPECT_EQ(cohort.first_group, c.first_group) << c.code << " " << c.ed_type;
    EXPECT_EQ(cohort.start_age, c.start_age) << c.code << " " << c.ed_type;
    for (int g = 0; g < kAgeGroups; ++g) EXPECT_EQ(cohort.age_groups[g].active, g >= c.first_group);
  }
}

TEST(CohortWindows, AnInfantAgesThroughEveryGroup) {
  // Ages 0 | 1-5 | 6-11 | 12-19 | 20-100: one year in group 0, five in 1, six in 2, eight in 3.
  std::vector<int> groups;
  int too_old = 0;
  ASSERT_TRUE(age_groups_of_window(cohort_of(0), 22, groups, too_old));
  const std::vector<int> expected = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
                                     3, 3, 3, 3, 3, 3, 3, 3, 4, 4};
  EXPECT_EQ(groups, expected);

  // An adult of 20 reaches 100 in year 81 of a window; year 82 would be age 101.
  EXPECT_TRUE(age_groups_of_window(cohort_of(1), 81, groups, too_old));
  EXPECT_FALSE(age_groups_of_window(cohort_of(1), 82, groups, too_old));
  EXPECT_EQ(too_old, 101);
}

TEST(CohortWindows, EdTagsSpanOneTo9999) {
  // floor(r * 0.30515456) + 1 with the float nearest 9999/32767.
  EXPECT_EQ(ed_tag_of_draw(0), 1);
  EXPECT_EQ(ed_tag_of_draw(1), 1);
  EXPECT_EQ(ed_tag_of_draw(4), 2);       // 4 * 0.305 = 1.22
  EXPECT_EQ(ed_tag_of_draw(32767), 9999);  // 9998.9995
  Rand15 draws(12345);
  for (int i = 0; i < 10000; ++i) {
    const int r = draws.next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

}  // namespace
}  // namespace quav
