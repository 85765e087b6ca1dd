// The lifetime cancer risk and the chains of both cancer drivers against the throwaway server, on
// the studies of tests/fixtures (their headers list every risk and population). Lifetime risks are
// worked by hand with age bins ending at 4, 17, 39, 59, 69 (durations 5, 13, 22, 20, 10) and the
// mean of each bin.
#include <gtest/gtest.h>

#include <set>

#include "cancer_study.h"

namespace quav {
namespace {

using namespace quav::cancer_testing;
namespace qt = quav::testing;

TEST(LcrOmbrel, LifetimeRiskOfEachHomeSector) {
  CancerStudy study(Model::ombrel);
  CancerRun r = study.run({{"individual res_percentile_lifetime", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\nCalculating LCR\n");
  const struct {
    const char* key;  // year, hsect, source group, chemical group
    double risk;
    const char* why;
  } cases[] = {
      {"2001 5001 0 0 0 0 0", 5.2e-4,
       "persons of ages 30 and 45 (bins 2 and 3) with 7e-6 and 8e-6: bins 0 to 2 take 7e-6, 3 and "
       "4 8e-6; 40 x 7e-6 + 30 x 8e-6, not divided by 70"},
      {"2001 5002 0 0 0 0 0", 3.5e-4, "one person of age 5 (bin 1), 5e-6 for all 70 years"},
      {"2002 5002 0 0 0 0 0", 4.2e-4, "age 70 is in the last bin: 6e-6 for all 70 years"},
      {"2001 5001 1 10 1 2 0", 1.4e-4, "chemical 2 of person 101 alone, 2e-6"},
      {"2001 5001 1 10 1 3 0", 0, "a risk of 0 is a value: a lifetime of 0"},
      {"2001 5002 1 10 2 0 0", 0, "person 102's all-chemicals 0"},
  };
  for (const auto& c : cases) {
    const std::string v = r.value(
        "select risk_value from lcr where concat_ws(' ', year_num, hsect, StudyAreaID, "
        "FacilityID, SourceTypeID, chemical_num, woe_id) = '" + std::string(c.key) +
        "' and gender = ' ' and RaceID = 0");
    EXPECT_TRUE(near(v, c.risk)) << c.why << ": " << v;
  }
  // Only the run's source groups: a sum over study area and source type is in none.
  EXPECT_EQ(r.value("select count(*) from lcr where StudyAreaID = 1 and FacilityID = 0 and "
                    "SourceTypeID = 2"),
            "0");
  EXPECT_EQ(r.rows("select units, description from metrics where metric_num = 3"),
            (Rows{{"CR per lifetime exposure",
                   "excess lifetime cancer risk per constructed individual resulting from lifetime "
                   "inhalation exposure; mean age group averaging; cancer age group bin "
                   "breakpoints (4,17,39,59,69 yrs); total races; total genders; each chemical, "
                   "cumulative all chemicals, cumulative weight of evidence specific"}}));

  r = study.run({{"individual res_percentile_lifetime", "true"}, {"multi aggregate only", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.value("select count(*) from lcr where StudyAreaID <> 0 and FacilityID <> 0 and "
                    "SourceTypeID <> 0"),
            "0");
  EXPECT_NE(r.value("select count(*) from lcr"), "0");
}

TEST(LcrPondrel, LifetimeRiskOfEachHomeSector) {
  CancerStudy study(Model::pondrel);
  CancerRun r = study.run({{"individual res_percentile_lifetime", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\nCalculating LCR\n");
  const struct {
    const char* key;  // year, hsect, geography, source type, chemical group
    double risk;
    const char* why;
  } cases[] = {
      {"2001 7001 6 6001 0 1 0 0", 3.3275e-4,
       "person 11 in age bin 0 (3.5e-6), person 12 in bin 2 (5e-6): bin 1 takes their mean; "
       "5 x 3.5e-6 + 13 x 4.25e-6 + 42 x 5e-6 + 10 x 5e-6"},
      {"2001 7001 6 0 0 1 0 0", 3.3275e-4, "the same persons at the state level"},
      {"2001 7003 0 0 0 2 0 0", 4.2e-4, "person 13 in age bin 4, 6e-6"},
      {"2002 7001 6 6001 0 1 0 0", 2.8e-4, "person 11 alone in 2002, 4e-6"},
  };
  for (const auto& c : cases) {
    const std::string v = r.value(
        "select risk_value from lcr where concat_ws(' ', year_num, hsect, state_id, county_id, "
        "urban_rural_id, SourceTypeID, chemical_num, woe_id) = '" + std::string(c.key) +
        "' and gender = ' ' and RaceID = 0");
    EXPECT_TRUE(near(v, c.risk)) << c.why << ": " << v;
  }
  EXPECT_EQ(r.value("select count(*) from lcr where SourceTypeID = 1 and hsect = 7003"), "0");
  // Person 12's chemical 4 has annual risks but, with no unit risk factor, is no chemical group.
  EXPECT_EQ(r.value("select count(*) from lcr where chemical_num = 4"), "0");
}

TEST(CancerChainOmbrel, PopulationMetricsAndTheirTemporaryTables) {
  CancerStudy study(Model::ombrel);
  CancerRun r = study.run(
      {{"individual res_percentile_lifetime", "true"}, {"rbf", "true"}, {"prd", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\nCalculating LCR\nCalculating RBF\nCalculating PRD\n");
  // 2001, all sources: 5001 (290 people, 5.2e-4) and 5002 (280, 3.5e-4) both in bin 4.
  EXPECT_EQ(r.value("select group_concat(num_people order by bin_num) from rbf where year_num = "
                    "2001 and StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and "
                    "chemical_num = 0 and woe_id = 0"),
            "0,0,0,570,0,0,0");
  EXPECT_EQ(r.rows("select hsect, num_people, `rank` from prd where year_num = 2001 and "
                   "StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and chemical_num = 0 "
                   "and woe_id = 0 order by `rank`"),
            (Rows{{"5002", "280", "1"}, {"5001", "290", "2"}}));
  EXPECT_FALSE(r.table_exists("ombrel_pop_c"));
  EXPECT_FALSE(r.table_exists("tmp_acr_risk"));
  EXPECT_EQ(r.value("select group_concat(metric_num order by metric_num) from metrics"), "1,3,5,7");

  // The population metrics need the Ombrel population database named in the results database.
  qt::query_rows(study.results().conn(),
                 "delete from control where control_info = 'ombrel pop database'");
  r = study.run({{"individual res_percentile_lifetime", "true"}, {"prd", "true"}});
  EXPECT_EQ(r.status, 1);
  // It is looked for where hh_risk writes it, which the second line says.
  EXPECT_NE(r.err.find("Failed to find value in the control table of the risk results database " +
                       study.results().name() +
                       " for ombrel pop database\nhh_risk fills that table"),
            std::string::npos)
      << r.err;
}

// Where the Pondrel run sums genders or races the metric tables hold " " or 0, elsewhere the
// demographic groups' own genders and races.
TEST(CancerChainPondrel, GendersAndRacesOfTheMetricTables) {
  CancerStudy study(Model::pondrel);
  const struct {
    const char* gender;
    const char* race;
    std::set<std::string> held;
  } cases[] = {
      {"all", "all", {"[]0"}},
      {"all", "each", {"[]1", "[]2"}},
      {"each", "all", {"[M]0", "[F]0"}},
      {"each", "each", {"[M]1", "[F]1", "[M]2", "[F]2"}},
  };
  for (const auto& c : cases) {
    CancerRun r = study.run({{"gender", c.gender},
                             {"race", c.race},
                             {"individual res_percentile_lifetime", "true"},
                             {"rbf", "true"},
                             {"prd", "true"},
                             {"sci", "true"}});
    ASSERT_EQ(r.status, 0) << c.gender << "/" << c.race << "\n" << r.err;
    for (const char* table : {"lcr", "rbf", "prd", "sci"}) {
      std::set<std::string> held;
      for (const auto& row : r.rows(std::string("select distinct concat('[', gender, ']', "
                                                "RaceID) from ") + table)) {
        held.insert(row[0]);
      }
      EXPECT_EQ(held, c.held) << table << " with gender " << c.gender << ", race " << c.race;
    }
  }
}

}  // namespace
}  // namespace quav
