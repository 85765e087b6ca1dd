// The metric dispatch against the throwaway server, with stand-in drivers
// (tests/driver_doubles.cpp): the microenvironmental database, the drivers of each model in
// order, `pondrel_people` around the Pondrel drivers, the names of the home sectors and the export
// of the `metrics` list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "control_table.h"
#include "db_support.h"
#include "metrics_db.h"
#include "metrics_generator.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

const std::string kFixtures = HH_METRICS_FIXTURES;

// The `metrics` rows that the stand-in drivers write, as the export lays them out: tab-separated,
// CR LF, a char(4) blank stored (and so exported) empty, text columns as written.
const std::string kExport =
    "1\tacr\t\t \t71-43-2\tCR per year exposure\texcess lifetime cancer risk; total races; total "
    "genders; each chemical\r\n"
    "2\tahq\tF\t4\t \tchronic HI per yr exposure\tchronic noncancer HI; Pacific 'Isl'; females; "
    ", cumulative all chemicals\r\n"
    "3\tlcr\tM,F\t1,2\t \tCR\tlifetime cancer risk; 90th% age group averaging; each race\r\n";

// The fixture's Ombrel risks without a study area or facility: cancer_risk row 3 (3e-6 of the
// 1e-6 + 2e-6 + 3e-6 + 4e-6 in the table), no noncancer_risk row.
const std::string kOutsideGroupsRule =
    " belong to no source group, so no metric includes them: a row needs a study area, a facility "
    "and a source type (none of them NULL or 0), and a study area that holds the facility in "
    "Facilities.\n";
const std::string kOutsideGroupsWarning =
    "Warning: 1 of 4 cancer_risk rows (30.0% of the cancer risk) and 0 of 2 noncancer_risk rows "
    "(0.0% of the hazard)" + kOutsideGroupsRule;

class MetricsDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(credentials_from_env(credentials_), 0);
    export_file_ =
        std::string(std::getenv("MYSQL_HOME")) + "/files/" + qt::unique_db_name("metrics") + ".txt";
    create_metrics_tables(metrics_.conn());
    insert_control_row(metrics_.conn(), "sim desc file", export_file_);
    unsetenv("HH_METRICS_TEST_FAIL");
    unsetenv("HH_METRICS_TEST_NO_ROWS");
  }

  void TearDown() override {
    unsetenv("HH_METRICS_TEST_FAIL");
    unsetenv("HH_METRICS_TEST_NO_ROWS");
    std::error_code ignored;
    std::filesystem::remove(export_file_, ignored);
  }

  void load(const std::string& results_fixture, const std::string& micro_fixture = "") {
    qt::exec_script_file(results_.conn(), kFixtures + "/" + results_fixture);
    insert_control_row(results_.conn(), "micro database", micro_.name());
    if (!micro_fixture.empty())
      qt::exec_script_file(micro_.conn(), kFixtures + "/" + micro_fixture);
  }

  // The dispatch of a run object with the model's drivers switched on and `options` applied.
  int calculate(bool ombrel, const std::function<void(MetricsGenerator&)>& options = {}) {
    run_ = std::make_unique<MetricsGenerator>(credentials_);
    run_->model_ombrel = ombrel;
    run_->model_pondrel = !ombrel;
    run_->calc_cancer = run_->calc_noncancer = true;
    if (options) options(*run_);
    ::testing::internal::CaptureStderr();
    const int status = run_->calculate(results_.conn(), metrics_.conn(), results_.conn());
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  Rows rows(const std::string& sql) { return qt::query_rows(metrics_.conn(), sql); }
  bool has_table(const std::string& table) {
    return qt::query_value(metrics_.conn(),
                           "select count(*) from information_schema.tables where table_schema = '" +
                               metrics_.name() + "' and table_name = '" + table + "'") == "1";
  }
  bool exported() { return std::filesystem::exists(export_file_); }

  DbCredentials credentials_;
  std::string export_file_;
  std::string err_;
  std::unique_ptr<MetricsGenerator> run_;
  qt::ScratchDb results_{"hhm_dres"};
  qt::ScratchDb metrics_{"hhm_dmet"};
  qt::ScratchDb micro_{"hhm_dmic"};
};

TEST_F(MetricsDispatch, OmbrelDriversInOrderThenSectorNamesAndTheExport) {
  load("results_ombrel.sql");
  ASSERT_EQ(calculate(true), 0) << err_;
  EXPECT_EQ(err_, "Connection to microenvironmental database succeeded.\n" + kOutsideGroupsWarning);
  // Both drivers had the connection to the microenvironmental database.
  EXPECT_EQ(rows("select driver, detail from driver_calls order by n"),
            (Rows{{"acr_ombrel", micro_.name()}, {"ahq_ombrel", micro_.name()}}));
  // Names from the results database's `sectors`, one holding a quote, for both kinds of sector.
  EXPECT_EQ(rows("select RType, hsect, sectorName from sectors order by RType, hsect"),
            (Rows{{"C", "4001", "Tract 4001"},
                  {"C", "4002", "O'Neil tract"},
                  {"NC", "4001", "Tract 4001"}}));
  ASSERT_TRUE(exported());
  EXPECT_EQ(qt::read_file(export_file_), kExport);
}

TEST_F(MetricsDispatch, ASectorNameWiderThanTheNameColumnIsKeptWhole) {
  load("results_ombrel.sql");
  const std::string name =
      "Census tract 4002, north shore of the bay, near Piers 7 and 9";  // 61 characters
  ASSERT_EQ(name.size(), 61u);
  qt::exec_script(results_.conn(),
                  "alter table sectors modify sectorName varchar(100) not null;\n"
                  "update sectors set sectorName = '" +
                      name + "' where hsect = 4002;\n");
  ASSERT_EQ(calculate(true), 0) << err_;
  EXPECT_EQ(err_, "Connection to microenvironmental database succeeded.\n" + kOutsideGroupsWarning);
  EXPECT_EQ(rows("select RType, hsect, sectorName from sectors order by RType, hsect"),
            (Rows{{"C", "4001", "Tract 4001"}, {"C", "4002", name}, {"NC", "4001", "Tract 4001"}}));
}

TEST_F(MetricsDispatch, ASectorListThatCannotBeReadEndsTheDispatch) {
  // The check before the drop found the list readable: another session has taken it away since.
  // A run that ended 0 would leave every home sector without its name.
  load("results_ombrel.sql");
  qt::query_rows(results_.conn(), "drop table sectors");
  EXPECT_EQ(calculate(true), 1);
  EXPECT_NE(err_.find("Error getting sector list to update sector names in output database.\n"
                      "Table '" + results_.name() + ".sectors' doesn't exist\n"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(exported());
}

TEST_F(MetricsDispatch, PondrelDriversAroundTheirPeopleTable) {
  load("results_pondrel.sql", "micro_pondrel.sql");
  qt::query_rows(results_.conn(),
                 "insert into noncancer_risk (p_recnum, run_id, person_num, demo_grp, year_num, "
                 "hsect, state_id, county_id, urban_rural_id, SourceTypeID, chemical_num, "
                 "risk_value) values (2, 3, 12, 4, 2001, 6003, 6, 6003, 2, 1, 3, 0.2)");
  ASSERT_EQ(calculate(false), 0) << err_;
  EXPECT_EQ(err_, "Connection to microenvironmental database succeeded.\n");
  EXPECT_EQ(rows("select driver from driver_calls order by n"),
            (Rows{{"acr_pondrel"}, {"ahq_pondrel"}}));
  // One row per person (person 11 has two records), the age bin counted from 0; person 13's
  // group does not exist.
  EXPECT_EQ(rows("select person, hsect, gender, RaceID, agebin, pop_factor from "
                 "seen_pondrel_people order by person"),
            (Rows{{"11", "6001", "M", "1", "0", "2.5"}, {"12", "6003", "F", "2", "4", "1.25"}}));
  EXPECT_FALSE(has_table("pondrel_people"));
  EXPECT_EQ(rows("select RType, hsect, sectorName from sectors order by RType, hsect"),
            (Rows{{"C", "6001", "Alameda 4001"}, {"NC", "6003", "O'Neil 0100"}}));
  EXPECT_EQ(qt::read_file(export_file_), kExport);
}

TEST_F(MetricsDispatch, AFailingDriverEndsTheDispatchWithItsStatus) {
  load("results_pondrel.sql", "micro_pondrel.sql");
  setenv("HH_METRICS_TEST_FAIL", "acr_pondrel", 1);
  EXPECT_EQ(calculate(false), 1);
  EXPECT_EQ(err_, "acr_pondrel fails in this test\n");
  EXPECT_TRUE(has_table("pondrel_people"));  // left in place
  EXPECT_FALSE(exported());
}

TEST_F(MetricsDispatch, AFailingNoncancerDriverAfterTheCancerDriver) {
  load("results_ombrel.sql");
  setenv("HH_METRICS_TEST_FAIL", "ahq_ombrel", 1);
  EXPECT_EQ(calculate(true), 1);
  EXPECT_EQ(rows("select driver from driver_calls"), Rows{{"acr_ombrel"}});
  EXPECT_EQ(qt::query_value(metrics_.conn(), "select count(*) from sectors where sectorName <> ''"),
            "0");
  EXPECT_FALSE(exported());
}

TEST_F(MetricsDispatch, FailuresBeforeTheDrivers) {
  qt::exec_script_file(results_.conn(), kFixtures + "/results_ombrel.sql");
  EXPECT_EQ(calculate(true), 1);
  EXPECT_EQ(err_,
            "Failed to find value in control file for micro database\n"
            "Error getting name of microenvironmental database from risk results database.\n");
  EXPECT_FALSE(has_table("driver_calls"));

  insert_control_row(results_.conn(), "micro database", "no_such_micro_hhm");
  EXPECT_EQ(calculate(true), 1);
  EXPECT_EQ(err_.rfind("Error opening microenvironmental database. Unknown database", 0), 0u)
      << err_;
  EXPECT_EQ(calculate(false), 1);  // Pondrel: the people table cannot be filled
  EXPECT_EQ(err_.rfind("Error merging into pondrel_people file; ", 0), 0u) << err_;
  EXPECT_FALSE(has_table("driver_calls"));
}

TEST_F(MetricsDispatch, APondrelPersonWithTwoRowsEndsTheDispatch) {
  load("results_pondrel.sql", "micro_pondrel.sql");
  qt::query_rows(micro_.conn(), "update persons set hsect = 6003 where recnum = 2");
  EXPECT_EQ(calculate(false), 1);
  EXPECT_EQ(err_.rfind("Error merging into pondrel_people file; Duplicate entry '11'", 0), 0u)
      << err_;
}

TEST_F(MetricsDispatch, AFailedExportEndsTheRunAfterTheMetrics) {
  load("results_ombrel.sql");
  qt::write_file(export_file_, "an earlier export\n");
  EXPECT_EQ(calculate(true), 1);
  EXPECT_NE(
      err_.find("Error writing metrics text file. File '" + export_file_ + "' already exists"),
      std::string::npos)
      << err_;
  EXPECT_EQ(qt::read_file(export_file_), "an earlier export\n");
  // The metrics are written and the sectors named before the export.
  EXPECT_EQ(qt::query_value(metrics_.conn(), "select count(*) from metrics"), "3");
  EXPECT_EQ(qt::query_value(metrics_.conn(), "select count(*) from sectors where sectorName = ''"),
            "0");

  // Without the key no export was asked for: the attempt's failure does not fail the run.
  qt::query_rows(metrics_.conn(), "delete from control where control_info = 'sim desc file'");
  qt::query_rows(metrics_.conn(), "drop table driver_calls");
  qt::query_rows(metrics_.conn(), "delete from sectors");
  qt::query_rows(metrics_.conn(), "delete from metrics");
  EXPECT_EQ(calculate(true), 0);
  EXPECT_NE(err_.find("Failed to find value in control file for sim desc file\n"
                      "Error writing metrics text file. "),
            std::string::npos)
      << err_;
}

TEST_F(MetricsDispatch, OmbrelRisksOutsideEverySourceGroupAreCountedOnce) {
  load("results_ombrel.sql");
  // Besides the fixture's row 3 without a facility (3e-6), rows outside every group: cancer
  // without either id (5e-6), without a source type (6e-6), in study area 2 while Facilities
  // places facility 10 in area 1 (7e-6), of a facility that Facilities lacks (8e-6); hazard of
  // study area 0 (0.3), of facility 12 (area 2) in area 1 (0.4), of source type 0 (0.5).
  // Cancer: 5 of 8 rows, (3 + 5 + 6 + 7 + 8)e-6 of (1 + ... + 8)e-6 = 29 / 36 = 80.6 %; hazard:
  // 3 of 5 rows, 1.2 of 1.5 = 80.0 %.
  qt::exec_script(results_.conn(),
                  "insert into cancer_risk (p_recnum, run_id, person_num, year_num, hsect, "
                  "StudyAreaID, FacilityID, SourceTypeID, chemical_num, risk_value) values "
                  "(5, 1, 104, 2002, 4001, NULL, NULL, 3, 1, 5e-6), "
                  "(6, 1, 104, 2002, 4001, 1, 10, NULL, 1, 6e-6), "
                  "(7, 1, 104, 2002, 4001, 2, 10, 3, 1, 7e-6), "
                  "(8, 1, 104, 2002, 4001, 1, 99, 3, 1, 8e-6);\n"
                  "insert into noncancer_risk (p_recnum, run_id, person_num, year_num, hsect, "
                  "StudyAreaID, FacilityID, SourceTypeID, chemical_num, risk_value) values "
                  "(6, 1, 104, 1999, 4001, 0, 11, 7, 3, 0.3), "
                  "(7, 1, 104, 1999, 4001, 1, 12, 5, 3, 0.4), "
                  "(8, 1, 104, 1999, 4001, 1, 11, 0, 3, 0.5);");
  ASSERT_EQ(calculate(true), 0) << err_;
  EXPECT_EQ(err_,
            "Connection to microenvironmental database succeeded.\n"
            "Warning: 5 of 8 cancer_risk rows (80.6% of the cancer risk) and 3 of 5 "
            "noncancer_risk rows (80.0% of the hazard)" + kOutsideGroupsRule);
  EXPECT_EQ(rows("select driver from driver_calls order by n"),
            (Rows{{"acr_ombrel"}, {"ahq_ombrel"}}));  // the run goes on

  // Every row in a group: no warning.
  qt::exec_script(results_.conn(),
                  "delete from cancer_risk where p_recnum >= 3 and p_recnum <> 4;\n"
                  "delete from noncancer_risk where p_recnum >= 6;");
  qt::query_rows(metrics_.conn(), "drop table driver_calls");
  qt::query_rows(metrics_.conn(), "delete from sectors");
  qt::query_rows(metrics_.conn(), "delete from metrics");
  std::filesystem::remove(export_file_);
  ASSERT_EQ(calculate(true), 0) << err_;
  EXPECT_EQ(err_, "Connection to microenvironmental database succeeded.\n");
}

TEST_F(MetricsDispatch, ARunWithoutAnyMetricFailsAndSaysWhy) {
  load("results_ombrel.sql");  // risks of the years 1999 and 2002
  insert_control_row(metrics_.conn(), "analysis year", "EACH");
  setenv("HH_METRICS_TEST_NO_ROWS", "1", 1);
  const std::string head = "No metric was produced: ";
  const struct {
    bool aggregate;
    std::vector<int> years;
    std::string reason;
  } cases[] = {
      {false, {2002},
       "no chemical aggregation is switched on (\"chemical aggregation_none\", \"chemical "
       "aggregation_organ\", \"chemical aggregation_woe\" and \"chemical aggregation_all\" are "
       "all false).\n"},
      // "EACH" is not the word that reads the years of the data: it is read as the year 0.
      {true, {0},
       "cancer_risk and noncancer_risk hold no row of the analysis year 0 (\"analysis "
       "year=EACH\" is read as a year; \"each\", in lower case, takes every year of the data).\n"},
      {true, {2002},
       "no risk row of the analysis year 2002 matches the run's selections (sel_chemicals, "
       "sel_SourceTypes, sel_Facilities, sel_StudyAreas, the genders and races).\n"},
  };
  for (const auto& c : cases) {
    qt::query_rows(metrics_.conn(), "drop table if exists driver_calls");
    qt::query_rows(metrics_.conn(), "delete from sectors");
    EXPECT_EQ(calculate(true,
                        [&](MetricsGenerator& g) {
                          g.aggregate_all = c.aggregate;
                          g.year_list = c.years;
                        }),
              1);
    ASSERT_GE(err_.size(), c.reason.size()) << err_;
    EXPECT_EQ(err_.substr(err_.rfind(head)), head + c.reason);
    EXPECT_FALSE(exported());
  }
  // Years given as numbers: nothing to add about the control value.
  qt::query_rows(metrics_.conn(), "delete from control where control_info = 'analysis year'");
  qt::query_rows(metrics_.conn(), "drop table driver_calls");
  qt::query_rows(metrics_.conn(), "delete from sectors");
  EXPECT_EQ(calculate(true,
                      [](MetricsGenerator& g) {
                        g.aggregate_none = true;
                        g.year_list = {1998, 2001};
                      }),
            1);
  EXPECT_EQ(
      err_.substr(err_.rfind(head)),
      head + "cancer_risk and noncancer_risk hold no row of the analysis years 1998, 2001.\n");
}

}  // namespace
}  // namespace quav
