// The Ombrel annual cancer risk against the throwaway server, on the study of
// tests/fixtures/ombrel_*.sql (its header lists every risk). Expected rows are worked by hand from
// those risks.
#include <gtest/gtest.h>

#include "cancer_study.h"

namespace quav {
namespace {

using namespace quav::cancer_testing;

class AcrOmbrel : public ::testing::Test {
 protected:
  CancerStudy study_{Model::ombrel};
};

const char* const kRiskRows =
    "select person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, woe_id, year_num, "
    "risk_value from acr_risk ";

TEST_F(AcrOmbrel, PersonsAndTheirRisksPerSourceGroup) {
  CancerRun r = study_.run();
  ASSERT_EQ(r.setup_status, 0) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\n");

  // Genders and races summed: every person with a per_results row, " " and 0; 104 has none.
  EXPECT_EQ(r.rows("select person_num, hsect, age, concat('[', gender, ']'), RaceID from acr "
                   "order by person_num"),
            (Rows{{"101", "5001", "30", "[]", "0"},
                  {"102", "5002", "5", "[]", "0"},
                  {"103", "5002", "70", "[]", "0"},
                  {"105", "5001", "45", "[]", "0"}}));

  // Pass 1, (chemical, woe) = (0, 0) all chemicals, (0, W) a group, (C, 0) one chemical:
  expect_risks(r.rows(std::string(kRiskRows) +
                      "where StudyAreaID <> 0 and FacilityID <> 0 and SourceTypeID <> 0 order by "
                      "person_num, year_num, StudyAreaID, FacilityID, SourceTypeID, "
                      "chemical_num, woe_id"),
               Rows{
                   // 1e-6 + 2e-6; the zero of chemical 3 and the noncancer chemical 4 add nothing
                   {"101", "1", "10", "1", "0", "0", "2001", "3e-6"},
                   {"101", "1", "10", "1", "0", "1", "2001", "3e-6"},
                   // chemical 3 holds 0: its group gets a row of 0
                   {"101", "1", "10", "1", "0", "2", "2001", "0"},
                   {"101", "1", "10", "1", "1", "0", "2001", "1e-6"},
                   {"101", "1", "10", "1", "2", "0", "2001", "2e-6"},
                   {"101", "1", "10", "1", "3", "0", "2001", "0"},
                   {"101", "1", "11", "2", "0", "0", "2001", "4e-6"},
                   {"101", "1", "11", "2", "0", "1", "2001", "4e-6"},
                   {"101", "1", "11", "2", "1", "0", "2001", "4e-6"},
                   // the last of two rows of chemical 1 counts: 5e-6, not 3e-6
                   {"102", "1", "10", "1", "0", "0", "2001", "5e-6"},
                   {"102", "1", "10", "1", "0", "1", "2001", "5e-6"},
                   {"102", "1", "10", "1", "1", "0", "2001", "5e-6"},
                   // a negative risk is no value: only the all-chemicals row, 0
                   {"102", "1", "10", "2", "0", "0", "2001", "0"},
                   {"103", "2", "20", "1", "0", "0", "2002", "6e-6"},
                   {"103", "2", "20", "1", "0", "1", "2002", "6e-6"},
                   {"103", "2", "20", "1", "2", "0", "2002", "6e-6"},
                   {"105", "1", "11", "2", "0", "0", "2001", "8e-6"},
                   {"105", "1", "11", "2", "0", "1", "2001", "8e-6"},
                   {"105", "1", "11", "2", "2", "0", "2001", "8e-6"},
               },
               "pass 1");
  EXPECT_EQ(r.value("select count(*) from acr_risk where person_num = 104"), "0");
  EXPECT_EQ(r.rows("select RType, hsect, concat('[', sectorName, ']') from sectors order by hsect"),
            (Rows{{"C", "5001", "[]"}, {"C", "5002", "[]"}}));
  EXPECT_FALSE(r.table_exists("tmp_acr_risk"));  // dropped at the end of the chain
}

TEST_F(AcrOmbrel, SumsOverStudyAreasFacilitiesAndSourceTypes) {
  CancerRun r = study_.run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Person 101, chemical 1: 1e-6 at (1, 10, 1) and 4e-6 at (1, 11, 2). A 0 id sums over it.
  expect_risks(r.rows(std::string(kRiskRows) +
                      "where person_num = 101 and chemical_num = 1 and (StudyAreaID = 0 or "
                      "FacilityID = 0 or SourceTypeID = 0) order by StudyAreaID, FacilityID, "
                      "SourceTypeID"),
               Rows{
                   {"101", "0", "0", "0", "1", "0", "2001", "5e-6"},   // all (g)
                   {"101", "0", "0", "1", "1", "0", "2001", "1e-6"},   // source type (d)
                   {"101", "0", "0", "2", "1", "0", "2001", "4e-6"},
                   {"101", "0", "10", "0", "1", "0", "2001", "1e-6"},  // facility (f)
                   {"101", "0", "10", "1", "1", "0", "2001", "1e-6"},  // source type, facility (e)
                   {"101", "0", "11", "0", "1", "0", "2001", "4e-6"},
                   {"101", "0", "11", "2", "1", "0", "2001", "4e-6"},
                   {"101", "1", "0", "0", "1", "0", "2001", "5e-6"},   // study area (a)
                   {"101", "1", "0", "1", "1", "0", "2001", "1e-6"},   // study area, source type (c)
                   {"101", "1", "0", "2", "1", "0", "2001", "4e-6"},
                   {"101", "1", "10", "0", "1", "0", "2001", "1e-6"},  // study area, facility (b)
                   {"101", "1", "11", "0", "1", "0", "2001", "4e-6"},
               },
               "sums of person 101, chemical 1");
  // Sums of 0 are not kept: chemical 3 and group 2 of person 101 hold only 0; person 102's
  // all-chemicals 0 of source type 2 leaves (1, 0, 2), (0, 0, 2), (0, 10, 2) out.
  EXPECT_EQ(r.value("select count(*) from acr_risk where person_num = 101 and (chemical_num = 3 "
                    "or woe_id = 2) and (StudyAreaID = 0 or FacilityID = 0 or SourceTypeID = 0)"),
            "0");
  EXPECT_EQ(r.rows("select StudyAreaID, FacilityID, SourceTypeID from acr_risk where person_num "
                   "= 102 and chemical_num = 0 and woe_id = 0 and (StudyAreaID = 0 or "
                   "FacilityID = 0 or SourceTypeID = 0) order by 1, 2, 3"),
            (Rows{{"0", "0", "0"},
                  {"0", "0", "1"},
                  {"0", "10", "0"},
                  {"0", "10", "1"},
                  {"1", "0", "0"},
                  {"1", "0", "1"},
                  {"1", "10", "0"}}));
  expect_risks(r.rows(std::string(kRiskRows) +
                      "where StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and "
                      "person_num = 101 order by chemical_num, woe_id"),
               Rows{{"101", "0", "0", "0", "0", "0", "2001", "7e-6"},
                    {"101", "0", "0", "0", "0", "1", "2001", "7e-6"},
                    {"101", "0", "0", "0", "1", "0", "2001", "5e-6"},
                    {"101", "0", "0", "0", "2", "0", "2001", "2e-6"}},
               "totals of person 101");
  // Rows per person: 101: 9 of pass 1, then 12 sums each for chemical 1, group 1 and all (two
  // source groups) and 7 for chemical 2 (one); 102: 4 + 3 x 7; 103 and 105: 3 + 3 x 7.
  EXPECT_EQ(r.rows("select person_num, count(*) from acr_risk group by person_num"),
            (Rows{{"101", "52"}, {"102", "25"}, {"103", "24"}, {"105", "24"}}));
}

TEST_F(AcrOmbrel, HomeSectorsOfEachSourceGroup) {
  CancerRun r = study_.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.rows("select StudyAreaID, FacilityID, SourceTypeID from geo_xref where hsect = 5002 "
             "order by 1, 2, 3"),
      (Rows{{"0", "0", "0"}, {"0", "0", "1"}, {"0", "10", "0"}, {"0", "10", "1"},
            {"0", "20", "0"}, {"0", "20", "1"}, {"1", "0", "0"}, {"1", "0", "1"},
            {"1", "10", "0"}, {"1", "10", "1"}, {"1", "10", "2"}, {"2", "0", "0"},
            {"2", "0", "1"}, {"2", "20", "0"}, {"2", "20", "1"}}));
  // 5001: person 101's two source groups and their twelve sums; 105 adds nothing new.
  EXPECT_EQ(r.value("select count(*) from geo_xref where hsect = 5001"), "14");
  EXPECT_EQ(r.value("select count(*) from geo_xref"), "29");
}

TEST_F(AcrOmbrel, GenderAndRaceSelectThePersons) {
  CancerRun r = study_.run({{"gender", "m"}, {"race", "each"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // 104 has no per_results row, 102 is female, 105's "m" is not "M"; source group (1, 10, 2)
  // holds only 102.
  EXPECT_EQ(r.err,
            "Calculating ACR\n"
            "per_results not found for person = 104\n"
            "No people for study area = 1, facility = 10, source = 2\n");
  EXPECT_EQ(r.rows("select person_num, hsect, age, gender, RaceID from acr order by person_num"),
            (Rows{{"101", "5001", "30", "M", "1"}, {"103", "5002", "70", "M", "2"}}));
  EXPECT_EQ(r.rows("select distinct person_num from acr_risk order by 1"), (Rows{{"101"}, {"103"}}));
}

TEST_F(AcrOmbrel, MetricsRowTexts) {
  const struct {
    Options changes;
    Rows row;  // genders, races, chemicals, units, description after its first part
  } cases[] = {
      {{},
       {{"[]", "[ ]", "71-43-2,50-00-0,106-99-0", "CR per year exposure",
         "total races; total genders; each chemical, cumulative all chemicals, cumulative weight "
         "of evidence specific"}}},
      {{{"gender", "each"},
        {"race", "2"},
        {"chemical aggregation_none", "false"},
        {"chemical aggregation_woe", "false"}},
       {{"[M,F]", "[2]", "[ ]", "CR per year exposure",
         "Black; each gender; , cumulative all chemicals"}}},
      {{{"gender", "F"}, {"race", "Each"}, {"chemical aggregation_all", "false"}},
       {{"[F]", "[1,2]", "71-43-2,50-00-0,106-99-0", "CR per year exposure",
         "each race; females; each chemical, cumulative weight of evidence specific"}}},
  };
  const std::string first =
      "excess lifetime cancer risk per modeled individual resulting from one year of inhalation "
      "exposure; ";
  for (const auto& c : cases) {
    CancerRun r = study_.run(c.changes);
    ASSERT_EQ(r.status, 0) << r.err;
    Rows row = r.rows(
        "select concat('[', genders, ']'), concat('[', races, ']'), chemicals, units, "
        "description from metrics where metric_num = 1 and metric_desc = 'acr'");
    ASSERT_EQ(row.size(), 1u);
    if (c.row[0][2] == "[ ]") row[0][2] = "[" + row[0][2] + "]";
    ASSERT_EQ(row[0][4].substr(0, first.size()), first);
    row[0][4] = row[0][4].substr(first.size());
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(AcrOmbrel, NoCancerResults) {
  CancerRun r = study_.run({{"analysis year", "1990"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Calculating ACR\nNo cancer results produced for these chemicals. \n");
  EXPECT_EQ(r.value("select count(*) from sectors"), "0");
  EXPECT_EQ(r.value("select count(*) from metrics"), "0");
  EXPECT_EQ(r.value("select count(*) from tmp_acr_risk"), "0");  // left behind
}

TEST_F(AcrOmbrel, RefusedPersonRowIsReportedAndTheOthersWritten) {
  quav::testing::query_rows(study_.micro().conn(),
                            "update per_results set age = 300 where person = 103");
  CancerRun r = study_.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Calculating ACR\n"
            "Error writing person# 103 to output database; Out of range value for column 'age' "
            "at row 1\n");
  EXPECT_EQ(r.rows("select person_num from acr order by 1"), (Rows{{"101"}, {"102"}, {"105"}}));
  // Its own rows stand; without a home sector it is in no sum.
  EXPECT_EQ(r.value("select count(*) from acr_risk where person_num = 103"), "3");
  EXPECT_EQ(r.value("select count(*) from acr_risk"), "104");
}

// Inputs whose columns admit NULL (hh_risk declares them not null; a study prepared otherwise may
// not): a NULL where the options compare a person's gender or race, or where a risk is read, is
// named with its record and ends the driver, instead of failing on a work table or dropping the
// risk from every sum.
TEST(AcrOmbrelNulls, ANullGenderRaceOrRiskValueIsNamed) {
  const struct {
    const char* micro;    // a change of per_results
    const char* results;  // a change of cancer_risk
    Options options;
    const char* message;  // the last line printed
  } cases[] = {
      {"update per_results set gender = null where person = 102", "", {{"gender", "each"}},
       "per_results holds NULL as the gender of person = 102 in study area = 1, facility = 10, "
       "source = 1\n"},
      {"update per_results set RaceID = null where person = 103", "",
       {{"gender", "all"}, {"race", "2"}},
       "per_results holds NULL as the RaceID of person = 103 in study area = 2, facility = 20, "
       "source = 1\n"},
      {"", "update cancer_risk set risk_value = null where recnum = 6", {},
       "Error reading values for the persons of study area = 1, facility = 10, source = 1; "
       "cancer_risk holds a NULL risk_value in record recnum = 6 (person = 102, year = 2001, "
       "chemical = 1)\n"},
  };
  for (const auto& c : cases) {
    CancerStudy study(Model::ombrel);
    quav::testing::exec_script(study.micro().conn(),
                               "alter table per_results modify gender char(1), modify RaceID "
                               "tinyint;\n");
    quav::testing::exec_script(study.results().conn(),
                               "alter table cancer_risk modify risk_value float;\n");
    if (*c.micro) quav::testing::query_rows(study.micro().conn(), c.micro);
    if (*c.results) quav::testing::query_rows(study.results().conn(), c.results);
    CancerRun r = study.run(c.options);
    ASSERT_EQ(r.setup_status, 0) << r.err;
    EXPECT_EQ(r.status, 1) << c.message;
    const std::string m = c.message;
    EXPECT_TRUE(r.err.size() >= m.size() && r.err.substr(r.err.size() - m.size()) == m) << r.err;
  }
}

TEST_F(AcrOmbrel, ChainRunsByTheSwitches) {
  // rbf and prd need a lifetime risk: without one neither runs and the population database is not
  // even looked up, yet the temporary population tables are dropped.
  quav::testing::query_rows(study_.results().conn(),
                            "delete from control where control_info = 'ombrel pop database'");
  CancerRun r = study_.run({{"rbf", "true"}, {"prd", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\n");
  EXPECT_EQ(r.value("select count(*) from information_schema.tables where table_schema = "
                    "database() and table_name like '%pop%'"),
            "0");
}

}  // namespace
}  // namespace quav
