// The cancer incidence of both models and the less-than-lifetime metrics of the Ombrel model
// against the throwaway server, on the studies of tests/fixtures (their headers list every risk
// and population). Worked by hand with age bins ending at 4, 17, 39, 59, 69 and the residency
// periods of residency.sql: mean 10 years, median 15, 95th percentile 71, each started at the
// lowest age of its bin (0, 5, 18, 40, 60).
#include <gtest/gtest.h>

#include "cancer_study.h"

namespace quav {
namespace {

using namespace quav::cancer_testing;
namespace qt = quav::testing;

const Options kResidency = {{"individual res_percentile_mean", "true"},
                            {"individual res_percentile_median", "true"},
                            {"individual res_percentile_95", "true"}};

Options with(Options options, const Options& more) {
  for (const auto& [k, v] : more) options[k] = v;
  return options;
}

// All sources, all chemicals, year 2001, home sector 5001: persons of ages 30 and 45 with 7e-6 and
// 8e-6 give the bins 7e-6, 7e-6, 7e-6, 8e-6, 8e-6.
TEST(LcrLt, RiskOfEachResidencyPeriod) {
  CancerStudy study(Model::ombrel);
  CancerRun r = study.run(kResidency);
  ASSERT_EQ(r.status, 0) << r.err;
  const Rows rows = r.rows(
      "select RP_percentile, agebin_num, risk_value from lcr_lt where year_num = 2001 and hsect = "
      "5001 and StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and chemical_num = 0 and "
      "woe_id = 0 order by RP_percentile = 'mean' desc, RP_percentile, agebin_num");
  const struct {
    const char* percentile;
    const char* bin;
    double risk;
    const char* why;
  } expected[] = {
      {"mean", "0", 7e-5, "ages 0-4 and 5-9: 5 x 7e-6 + 5 x 7e-6"},
      {"mean", "1", 7e-5, "ages 5-14, inside bin 1"},
      {"mean", "2", 7e-5, "ages 18-27"},
      {"mean", "3", 8e-5, "ages 40-49"},
      {"mean", "4", 8e-5, "ages 60-69"},
      {"50", "0", 1.05e-4, "ages 0-14: 5 + 10 years of 7e-6"},
      {"50", "1", 1.05e-4, "ages 5-19: 13 years of bin 1, 2 of bin 2"},
      {"50", "2", 1.05e-4, "ages 18-32"},
      {"50", "3", 1.2e-4, "ages 40-54"},
      {"50", "4", 1.2e-4, "ages 60-69, then back from the start: 55-59 of bin 3"},
  };
  ASSERT_EQ(rows.size(), std::size(expected)) << "71 years fit nowhere: no row of the 95th";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], expected[i].percentile) << i;
    EXPECT_EQ(rows[i][1], expected[i].bin) << i;
    EXPECT_TRUE(near(rows[i][2], expected[i].risk)) << expected[i].why << ": " << rows[i][2];
  }
  EXPECT_EQ(r.value("select count(*) from lcr_lt where RP_percentile = '95'"), "0");
  // One message for the calculator: a case for each of the five periods of the 95th percentile
  // and each sector, group, gender, race and chemical group (each has one row of the mean's bin 0).
  const std::string cases =
      std::to_string(5 * std::stoi(r.value("select count(*) from lcr_lt where RP_percentile = "
                                           "'mean' and agebin_num = 0")));
  EXPECT_NE(r.err.find("Calculating LCR_lt\nWent below age bin #0 when calculating "
                       "less-than-lifetime cancer risk (" + cases + " cases).\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Went below"), r.err.rfind("Went below")) << r.err;
}

TEST(LessThanLifetime, PopulationsByAgeBinRankingsAndTheWholeChain) {
  CancerStudy study(Model::ombrel);
  CancerRun r = study.run(with(kResidency, {{"individual res_percentile_lifetime", "true"},
                                            {"rbf", "true"},
                                            {"prd", "true"},
                                            {"sci", "true"},
                                            {"stat_incidence_nyrs", "5"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  // People of the age bins, each population row's share rounded on its own: 5001 has 4, 12, 22,
  // 20, 15 (two rows of 3 people aged 0-9 give 2 + 2 to ages 0-4, not 3); 5002 has 5, 21, 44, 40,
  // 30. Risks of 2001, all sources: 5001 as above, 5002 5e-6 in every bin.
  const auto counts = [&](const char* percentile, int bin) {
    return r.value(std::string("select group_concat(num_people order by bin_num) from rbf_lt "
                               "where RP_percentile = '") +
                   percentile + "' and agebin_num = " + std::to_string(bin) +
                   " and year_num = 2001 and StudyAreaID = 0 and FacilityID = 0 and "
                   "SourceTypeID = 0 and chemical_num = 0 and woe_id = 0");
  };
  EXPECT_EQ(counts("mean", 0), "0,0,9,0,0,0,0");   // 7e-5 and 5e-5, both in bin 3
  EXPECT_EQ(counts("mean", 1), "0,0,33,0,0,0,0");
  EXPECT_EQ(counts("50", 0), "0,0,5,4,0,0,0");     // 1.05e-4 (5001) passes 1e-4
  EXPECT_EQ(counts("50", 4), "0,0,30,15,0,0,0");
  EXPECT_EQ(counts("95", 0), "0,0,0,0,0,0,0");     // no risk: every bin 0

  // A ranking per residency period, each from rank 1.
  EXPECT_EQ(r.rows("select RP_percentile, agebin_num, hsect, num_people, `rank` from prd_lt "
                   "where year_num = 2001 and StudyAreaID = 0 and FacilityID = 0 and "
                   "SourceTypeID = 0 and chemical_num = 0 and woe_id = 0 and ((RP_percentile = "
                   "'mean' and agebin_num = 0) or (RP_percentile = '50' and agebin_num = 4)) "
                   "order by RP_percentile, `rank`"),
            (Rows{{"50", "4", "5002", "30", "1"},
                  {"50", "4", "5001", "15", "2"},
                  {"mean", "0", "5002", "5", "1"},
                  {"mean", "0", "5001", "4", "2"}}));
  EXPECT_TRUE(near(r.value("select percentage from prd_lt where RP_percentile = 'mean' and "
                           "agebin_num = 0 and year_num = 2001 and StudyAreaID = 0 and "
                           "FacilityID = 0 and SourceTypeID = 0 and chemical_num = 0 and woe_id "
                           "= 0 and hsect = 5001"),
                   4.0 / 9));

  // The temporary tables end with the chain.
  for (const char* table : {"ombrel_pop_c", "ombrel_pop_agebin_c", "tmp_acr_risk"}) {
    EXPECT_FALSE(r.table_exists(table)) << table;
  }

  // Every cancer metrics row.
  const std::string tail =
      "total races; total genders; each chemical, cumulative all chemicals, cumulative weight of "
      "evidence specific";
  const std::string residency = "mean, 50th%, 95th% residency period; ";
  const std::string percentile = "mean age group averaging; ";
  const std::string bins = "cancer age group bin breakpoints (4,17,39,59,69 yrs); ";
  EXPECT_EQ(
      r.rows("select metric_num, metric_desc, units, description from metrics order by 1"),
      (Rows{
          {"1", "acr", "CR per year exposure",
           "excess lifetime cancer risk per modeled individual resulting from one year of "
           "inhalation exposure; " + tail},
          {"3", "lcr", "CR per lifetime exposure",
           "excess lifetime cancer risk per constructed individual resulting from lifetime "
           "inhalation exposure; " + percentile + bins + tail},
          {"5", "rbf", "# people",
           "risk bin frequency counts - population count per user-specified risk bin due to "
           "excess individual lifetime cancer risk resulting from lifetime inhalation exposure; " +
               percentile + tail},
          {"7", "prd", "NA",
           "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
           "lifetime inhalation exposure with corresponding population count and cumulative "
           "percent population values; " + percentile + tail},
          {"9", "sci", "cancer incidence",
           "statistical cancer incidence estimates based on excess lifetime cancer risk "
           "resulting from inhalation exposure; 5 exposure years; " + tail},
          {"10", "lcr_lt", "CR per exposure",
           "excess lifetime cancer risk per constructed individual resulting from "
           "less-than-lifetime residency period; " + residency + percentile + bins + tail},
          {"11", "rbf_lt", "# people",
           "risk bin frequency counts - population count per user-specified risk bin due to "
           "excess individual lifetime cancer risk resulting from less-than-lifetime residency "
           "period; " + residency + percentile + tail},
          {"12", "prd_lt", "NA",
           "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
           "less-than-lifetime residency period with corresponding population count and "
           "cumulative percent population values; " + residency + percentile + tail},
      }));
}

// The median residency of people who start at 40 (bin 3) lasts 0 years here: their risk is a sum
// over no years, 0, so lcr_lt holds 0 for every row of that period, rbf_lt counts all of its
// people (ages 40-59 of 5001 and 5002: 20 + 40, four fifths of their 40-64 rows) in the lowest
// bin, and prd_lt ranks its sectors.
TEST(LessThanLifetime, APeriodOfNoYearsGivesARiskOf0) {
  CancerStudy study(Model::ombrel);
  qt::exec_script(study.residency().conn(),
                  "delete from res_period where percentile = '50';\n"
                  "insert into res_period values ('50', 0, 39, 15), ('50', 40, 59, 0), "
                  "('50', 60, 69, 15);\n");
  CancerRun r = study.run(with(kResidency, {{"individual res_percentile_lifetime", "true"},
                                            {"rbf", "true"},
                                            {"prd", "true"}}));
  ASSERT_EQ(r.setup_status, 0) << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("of the cancer age bins is shorter than one year"), std::string::npos)
      << r.err;
  const std::string of = " where RP_percentile = '50' and agebin_num = ";
  // As many lcr_lt rows as the period of bin 2 has (the same sectors and groups), all 0.
  EXPECT_EQ(r.value("select count(*) from lcr_lt" + of + "3"),
            r.value("select count(*) from lcr_lt" + of + "2"));
  EXPECT_NE(r.value("select count(*) from lcr_lt" + of + "3"), "0");
  EXPECT_EQ(r.value("select concat(min(risk_value), ' ', max(risk_value)) from lcr_lt" + of + "3"),
            "0 0");
  const std::string all = " and year_num = 2001 and StudyAreaID = 0 and FacilityID = 0 and "
                          "SourceTypeID = 0 and chemical_num = 0 and woe_id = 0";
  EXPECT_EQ(r.value("select group_concat(num_people order by bin_num) from rbf_lt" + of + "3" +
                    all),
            "60,0,0,0,0,0,0");
  EXPECT_EQ(r.rows("select hsect, num_people from prd_lt" + of + "3" + all + " order by hsect"),
            (Rows{{"5001", "20"}, {"5002", "40"}}));
}

TEST(SciOmbrel, IncidencePerYearAndOverTheExposureYears) {
  CancerStudy study(Model::ombrel);
  CancerRun r = study.run({{"sci", "true"}, {"stat_incidence_nyrs", "5"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const struct {
    const char* key;  // year, hsect
    double annual;
    const char* why;
  } cases[] = {
      {"2001 5001", 2.175e-3, "290 people x (7e-6 + 8e-6) / 2"},
      {"2001 5002", 7e-4, "280 people x (5e-6 + 0) / 2: person 103 has no risk in 2001"},
      {"2002 5002", 8.4e-4, "280 people x (0 + 6e-6) / 2: person 102 has none in 2002"},
  };
  for (const auto& c : cases) {
    const Rows row = r.rows(
        "select sci_ann, sci_nyrs from sci where concat_ws(' ', year_num, hsect) = '" +
        std::string(c.key) + "' and StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and "
        "chemical_num = 0 and woe_id = 0");
    ASSERT_EQ(row.size(), 1u) << c.key;
    EXPECT_TRUE(near(row[0][0], c.annual)) << c.why << ": " << row[0][0];
    EXPECT_TRUE(near(row[0][1], 5 * c.annual)) << c.why << ", 5 years: " << row[0][1];
  }
  // Without rbf or prd the chain leaves the incidence's population table behind.
  EXPECT_TRUE(r.table_exists("ombrel_pop_c"));

  // A sector of 0 people gets rows of 0; a sector the population database does not know, none.
  qt::exec_script(study.population().conn(),
                  "update TotPop set PopCnt = 0 where HSectID = 5001;\n"
                  "delete from TotPop where HSectID = 5002;\n");
  r = study.run({{"sci", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.value("select count(*) from sci where hsect = 5002"), "0");
  EXPECT_NE(r.err.find("No population records found for sector 5002\n"), std::string::npos);
  EXPECT_EQ(r.value("select max(sci_ann) from sci where hsect = 5001"), "0");
  EXPECT_NE(r.value("select count(*) from sci where hsect = 5001"), "0");
}

// Home sector 4003 of 150 people: 15 persons exposed through (1, 10, 1) alone to chemical 1, with
// risks of 1e-6 to 14e-6 and one of 0. The 0 is kept in the facility group, while the groups summed
// over it keep no sum of 0; the person still counts there, as a risk of 0, so every group that
// sums (1, 10, 1) alone gives 150 x 1.05e-4 / 15 (over 14 persons it would be 1.125e-3).
TEST(SciOmbrel, APersonWithoutARiskInAGroupCountsAsZero) {
  CancerStudy study(Model::ombrel);
  std::string risks, persons;
  for (int k = 1; k <= 15; ++k) {
    const std::string p = std::to_string(200 + k);
    risks += std::string(k > 1 ? ", " : "") + "(100, 1, " + p + ", 2001, 4003, 1, 10, 1, 1, " +
             (k < 15 ? std::to_string(k) + "e-6" : "0") + ")";
    persons += std::string(k > 1 ? ", " : "") + "(1, " + p +
               ", 1, 10, 1, 1, 4003, 2001, 1, 30, 'M', 1)";
  }
  qt::exec_script(study.results().conn(),
                  "insert into cancer_risk (p_recnum, run_id, person_num, year_num, hsect, "
                  "StudyAreaID, FacilityID, SourceTypeID, chemical_num, risk_value) values " +
                      risks + ";");
  qt::exec_script(study.micro().conn(),
                  "insert into per_results (RunID, person, StudyAreaID, FacilityID, SourceTypeID, "
                  "chemical_num, hsect, risk_timestep, AvgExp, age, gender, RaceID) values " +
                      persons + ";");
  qt::exec_script(study.population().conn(), "insert into TotPop values (4003, 'M', 1, 150);");
  CancerRun r = study.run({{"sci", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // The facility group and the six groups of the run built from it: (1, 10, 0), (1, 0, 0),
  // (0, 10, 1), (0, 0, 1), (0, 10, 0), (0, 0, 0); chemical 1, its weight of evidence 1, and all.
  const Rows groups = r.rows(
      "select concat_ws(' ', StudyAreaID, FacilityID, SourceTypeID, chemical_num, woe_id), "
      "sci_ann from sci where hsect = 4003 and year_num = 2001 order by 1");
  ASSERT_EQ(groups.size(), 7u * 3u);
  for (const auto& g : groups) {
    EXPECT_TRUE(near(g[1], 1.05e-3)) << g[0] << ": " << g[1];
  }
}

TEST(SciOmbrel, AYearThatCannotBeReadStopsTheCalculatorAfterTheRowsBeforeIt) {
  CancerStudy study(Model::ombrel);
  const std::string order =
      " order by year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, "
      "chemical_num, woe_id";
  CancerRun whole = study.run({{"sci", "true"}});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const Rows of_2001 = whole.rows("select * from sci where year_num = 2001" + order);
  ASSERT_FALSE(of_2001.empty());
  ASSERT_NE(whole.value("select count(*) from sci where year_num = 2002"), "0");

  // The server refuses the risks of 2002, the second year: the rows of 2001, computed before it,
  // are written as a whole run writes them, then the failure is reported.
  CancerRun r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;
  qt::exec_script(r.metrics->conn(), R"(
    rename table acr_risk to acr_risk_data;
    create view acr_risk as select person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num,
      woe_id, year_num, case when year_num = 2002 then (select 1 union select 2) else risk_value
      end as risk_value from acr_risk_data;
  )");
  ::testing::internal::CaptureStderr();
  const int status = r.run->sci_ombrel(r.metrics->conn(), study.results().conn());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "Calculating SCI\nError reading risk_value; Subquery returns more than 1 row\n");
  EXPECT_EQ(r.rows("select * from sci" + order), of_2001);
  EXPECT_EQ(r.value("select count(*) from metrics where metric_num = 9"), "0");
}

TEST(SciPondrel, IncidenceOfTheSectorsWithPeople) {
  CancerStudy study(Model::pondrel);
  // Person 13 of sector 7003 stands for 0.4 people: less than one, no row.
  qt::query_rows(study.micro().conn(), "update persons set pop_factor = 0.4 where person = 13");
  CancerRun r = study.run({{"sci", "true"}, {"stat_incidence_nyrs", "2"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Calculating ACR\nCalculating SCI\n");
  const struct {
    const char* key;  // year, hsect, geography, source type
    double annual;
    const char* why;
  } cases[] = {
      {"2001 7001 6 6001 0 1", 1.7e-5, "4 people (2.5 + 1.5) x (3.5e-6 + 5e-6) / 2"},
      {"2001 7001 0 0 0 2", 6e-6, "4 people x (3e-6 + 0) / 2: person 12 has no risk of type 2"},
      {"2001 7032 32 32003 0 1", 2.8e-5, "4 people x 7e-6"},
  };
  for (const auto& c : cases) {
    const Rows row = r.rows(
        "select sci_ann, sci_nyrs from sci where concat_ws(' ', year_num, hsect, state_id, "
        "county_id, urban_rural_id, SourceTypeID) = '" + std::string(c.key) +
        "' and chemical_num = 0 and woe_id = 0");
    ASSERT_EQ(row.size(), 1u) << c.key;
    EXPECT_TRUE(near(row[0][0], c.annual)) << c.why << ": " << row[0][0];
    EXPECT_TRUE(near(row[0][1], 2 * c.annual)) << c.why << ": " << row[0][1];
  }
  EXPECT_EQ(r.value("select count(*) from sci where hsect = 7003"), "0");
}

}  // namespace
}  // namespace quav
