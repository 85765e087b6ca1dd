// The Pondrel annual cancer risk against the throwaway server, on the study of
// tests/fixtures/pondrel_*.sql (its header lists every risk). Expected rows are worked by hand from
// those risks.
#include <gtest/gtest.h>

#include "cancer_study.h"

namespace quav {
namespace {

using namespace quav::cancer_testing;

class AcrPondrel : public ::testing::Test {
 protected:
  CancerStudy study_{Model::pondrel};
};

TEST_F(AcrPondrel, PersonsAtEachGeographyLevel) {
  const char* const select =
      "select state_id, county_id, urban_rural_id, person_num, hsect, age from acr order by "
      "person_num, state_id desc, county_id desc, urban_rural_id";
  // County, state and all states; person 11 meets its rows again in 2002, quietly. The age is the
  // group's age bin counted from 0.
  const Rows plain = {
      {"6", "6001", "0", "11", "7001", "0"}, {"6", "0", "0", "11", "7001", "0"},
      {"0", "0", "0", "11", "7001", "0"},    {"6", "6001", "0", "12", "7001", "2"},
      {"6", "0", "0", "12", "7001", "2"},    {"0", "0", "0", "12", "7001", "2"},
      {"6", "6003", "0", "13", "7003", "4"}, {"6", "0", "0", "13", "7003", "4"},
      {"0", "0", "0", "13", "7003", "4"},    {"32", "32003", "0", "14", "7032", "1"},
      {"32", "0", "0", "14", "7032", "1"},   {"0", "0", "0", "14", "7032", "1"},
  };
  CancerRun r = study_.run();
  ASSERT_EQ(r.setup_status, 0) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\n");
  EXPECT_EQ(r.rows(select), plain);

  // With the urban/rural split each level once more with the person's urban/rural id.
  r = study_.run({{"urban_rural_sum", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\n");
  EXPECT_EQ(r.rows(select),
            (Rows{
                {"6", "6001", "0", "11", "7001", "0"},  {"6", "6001", "1", "11", "7001", "0"},
                {"6", "0", "0", "11", "7001", "0"},     {"6", "0", "1", "11", "7001", "0"},
                {"0", "0", "0", "11", "7001", "0"},     {"0", "0", "1", "11", "7001", "0"},
                {"6", "6001", "0", "12", "7001", "2"},  {"6", "6001", "1", "12", "7001", "2"},
                {"6", "0", "0", "12", "7001", "2"},     {"6", "0", "1", "12", "7001", "2"},
                {"0", "0", "0", "12", "7001", "2"},     {"0", "0", "1", "12", "7001", "2"},
                {"6", "6003", "0", "13", "7003", "4"},  {"6", "6003", "2", "13", "7003", "4"},
                {"6", "0", "0", "13", "7003", "4"},     {"6", "0", "2", "13", "7003", "4"},
                {"0", "0", "0", "13", "7003", "4"},     {"0", "0", "2", "13", "7003", "4"},
                {"32", "32003", "0", "14", "7032", "1"}, {"32", "32003", "1", "14", "7032", "1"},
                {"32", "0", "0", "14", "7032", "1"},    {"32", "0", "1", "14", "7032", "1"},
                {"0", "0", "0", "14", "7032", "1"},     {"0", "0", "1", "14", "7032", "1"},
            }));
  // The risks do not depend on the geography levels.
  EXPECT_EQ(r.value("select count(*) from acr_risk"), "18");
}

TEST_F(AcrPondrel, RisksPerSourceType) {
  CancerRun r = study_.run();
  ASSERT_EQ(r.status, 0) << r.err;
  const Rows rows = r.rows(
      "select person_num, SourceTypeID, chemical_num, woe_id, year_num, risk_value from acr_risk "
      "order by person_num, year_num, SourceTypeID, chemical_num, woe_id");
  const Rows expected = {
      // the later of chemical 1's two rows counts: 1.5e-6 + 2e-6
      {"11", "1", "0", "0", "2001", "3.5e-6"},
      {"11", "1", "0", "1", "2001", "3.5e-6"},
      {"11", "1", "1", "0", "2001", "1.5e-6"},
      {"11", "1", "2", "0", "2001", "2e-6"},
      {"11", "2", "0", "0", "2001", "3e-6"},
      {"11", "2", "0", "2", "2001", "3e-6"},
      {"11", "2", "3", "0", "2001", "3e-6"},
      {"11", "1", "0", "0", "2002", "4e-6"},
      {"11", "1", "0", "1", "2002", "4e-6"},
      {"11", "1", "1", "0", "2002", "4e-6"},
      // a negative risk is in no row and no sum; the noncancer chemical 4 is read all the same
      {"12", "1", "0", "0", "2001", "5e-6"},
      {"12", "1", "4", "0", "2001", "5e-6"},
      // chemical 9 is not selected
      {"13", "2", "0", "0", "2001", "6e-6"},
      {"13", "2", "0", "1", "2001", "6e-6"},
      {"13", "2", "2", "0", "2001", "6e-6"},
      // source type 5 is not selected
      {"14", "1", "0", "0", "2001", "7e-6"},
      {"14", "1", "0", "2", "2001", "7e-6"},
      {"14", "1", "3", "0", "2001", "7e-6"},
  };
  expect_risks(rows, expected, "acr_risk");
  EXPECT_EQ(r.rows("select RType, hsect, concat('[', sectorName, ']') from sectors order by hsect"),
            (Rows{{"C", "7001", "[]"}, {"C", "7003", "[]"}, {"C", "7032", "[]"}}));
  EXPECT_EQ(r.rows("select metric_num, metric_desc, chemicals, units from metrics"),
            (Rows{{"1", "acr", "71-43-2,50-00-0,106-99-0", "CR per year exposure"}}));
}

TEST_F(AcrPondrel, DemographicGroupsKeepGenderRaceAndAgeBin) {
  // Where genders or races are summed the rows hold " " or 0, elsewhere the group's own.
  const struct {
    const char* gender;
    const char* race;
    Rows persons;  // person, gender, RaceID, age at the level of all states
  } cases[] = {
      {"all", "all", {{"11", "[]", "0", "0"}, {"12", "[]", "0", "2"}, {"13", "[]", "0", "4"},
                      {"14", "[]", "0", "1"}}},
      {"all", "each", {{"11", "[]", "1", "0"}, {"12", "[]", "1", "2"}, {"13", "[]", "2", "4"},
                       {"14", "[]", "2", "1"}}},
      {"each", "all", {{"11", "[M]", "0", "0"}, {"12", "[F]", "0", "2"}, {"13", "[M]", "0", "4"},
                       {"14", "[F]", "0", "1"}}},
      {"each", "each", {{"11", "[M]", "1", "0"}, {"12", "[F]", "1", "2"}, {"13", "[M]", "2", "4"},
                        {"14", "[F]", "2", "1"}}},
      {"f", "2", {{"14", "[F]", "2", "1"}}},
  };
  for (const auto& c : cases) {
    CancerRun r = study_.run({{"gender", c.gender}, {"race", c.race}});
    ASSERT_EQ(r.status, 0) << c.gender << "/" << c.race << "\n" << r.err;
    EXPECT_EQ(r.rows("select person_num, concat('[', gender, ']'), RaceID, age from acr where "
                     "state_id = 0 and county_id = 0 order by person_num"),
              c.persons)
        << c.gender << "/" << c.race;
  }
}

TEST_F(AcrPondrel, ANullRiskValueIsNamed) {
  // A results table that admits NULL: the record is named instead of dropping out of every sum.
  quav::testing::exec_script(study_.results().conn(),
                             "alter table cancer_risk modify risk_value float;\n"
                             "update cancer_risk set risk_value = null where recnum = 2;\n");
  CancerRun r = study_.run();
  ASSERT_EQ(r.setup_status, 0) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Calculating ACR\n"
            "Error retrieving chemical records; cancer_risk holds a NULL risk_value in record "
            "recnum = 2 (person = 11, year = 2001, chemical = 2)\n");
}

TEST_F(AcrPondrel, NoResultsStillWritesTheMetricsRow) {
  CancerRun r = study_.run({{"analysis year", "1990"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Calculating ACR\nNo cancer results produced for these chemicals. \n");
  EXPECT_EQ(r.value("select count(*) from metrics where metric_num = 1"), "1");
  EXPECT_EQ(r.value("select count(*) from sectors"), "0");
}

TEST_F(AcrPondrel, ChainRunsByTheSwitches) {
  // rbf and prd without the lifetime risk run neither.
  CancerRun r = study_.run({{"rbf", "true"}, {"prd", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\n");
  EXPECT_EQ(r.value("select count(*) from metrics"), "1");
}

}  // namespace
}  // namespace quav
