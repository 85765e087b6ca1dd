// The metric dispatch against the throwaway server, with stand-in drivers
// (tests/driver_doubles.cpp): the microenvironmental database, the drivers of each model in
// order, `pondrel_people` around the Pondrel drivers, the names of the home sectors and the export
// of the `metrics` list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

// Each test gets three scratch databases (results, metrics, micro) and an export path. calculate()
// runs one MetricsGenerator against them and keeps its whole stderr in err_, so tests can compare
// it exactly or by prefix.
class MetricsDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(credentials_from_env(credentials_), 0);
    export_file_ =
        std::string(std::getenv("MYSQL_HOME")) + "/files/" + qt::unique_db_name("metrics") + ".txt";
    create_metrics_tables(metrics_.conn());
    insert_control_row(metrics_.conn(), "sim desc file", export_file_);
    unsetenv("HH_METRICS_TEST_FAIL");
  }

  // The error_code overload of remove is used so that a test that never exported, and so left no
  // file, does not throw here.
  void TearDown() override {
    unsetenv("HH_METRICS_TEST_FAIL");
    std::error_code ignored;
    std::filesystem::remove(export_file_, ignored);
  }

  // The dispatch finds the microenvironmental database through the "micro database" row written
  // into the results database's control table. The micro fixture is optional because the Ombrel
  // tests run against an empty micro database.
  void load(const std::string& results_fixture, const std::string& micro_fixture = "") {
    qt::exec_script_file(results_.conn(), kFixtures + "/" + results_fixture);
    insert_control_row(results_.conn(), "micro database", micro_.name());
    if (!micro_fixture.empty())
      qt::exec_script_file(micro_.conn(), kFixtures + "/" + micro_fixture);
  }

  // A new MetricsGenerator is made on every call, so a test that calls twice starts the second run
  // without the first run's state. Exactly one of the two models is switched on, with both cancer
  // and noncancer.
  int calculate(bool ombrel) {
    run_ = std::make_unique<MetricsGenerator>(credentials_);
    run_->model_ombrel = ombrel;
    run_->model_pondrel = !ombrel;
    run_->calc_cancer = run_->calc_noncancer = true;
    ::testing::internal::CaptureStderr();
    // The results connection is passed as both the first and the third argument. Stderr is
    // captured only around this call, so err_ holds this run's messages alone.
    const int status = run_->calculate(results_.conn(), metrics_.conn(), results_.conn());
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  Rows rows(const std::string& sql) { return qt::query_rows(metrics_.conn(), sql); }
  // A count of "1" from information_schema.tables, limited to the metrics database's schema, means
  // the table exists there.
  bool has_table(const std::string& table) {
    return qt::query_value(metrics_.conn(),
                           "select count(*) from information_schema.tables where table_schema = '" +
                               metrics_.name() + "' and table_name = '" + table + "'") == "1";
  }
  // This only checks that the file exists; its contents are compared separately with read_file.
  bool exported() { return std::filesystem::exists(export_file_); }

  DbCredentials credentials_;
  std::string export_file_;
  std::string err_;
  std::unique_ptr<MetricsGenerator> run_;
  qt::ScratchDb results_{"hhm_dres"};
  qt::ScratchDb metrics_{"hhm_dmet"};
  qt::ScratchDb micro_{"hhm_dmic"};
};

// Because err_ is compared exactly, nothing besides the connection line may be printed. Ordering
// driver_calls by n checks that the cancer driver ran before the noncancer one.
TEST_F(MetricsDispatch, OmbrelDriversInOrderThenSectorNamesAndTheExport) {
  load("results_ombrel.sql");
  ASSERT_EQ(calculate(true), 0) << err_;
  EXPECT_EQ(err_, "Connection to microenvironmental database succeeded.\n");
  // Both drivers had the connection to the microenvironmental database.
  EXPECT_EQ(rows("select driver, detail from driver_calls order by n"),
            (Rows{{"acr_ombrel", micro_.name()}, {"ahq_ombrel", micro_.name()}}));
  // Names from the results database's `sectors`, one holding a quote, for both kinds of sector.
  EXPECT_EQ(rows("select RType, hsect, sectorName from sectors order by RType, hsect"),
            (Rows{{"C", "4001", "Tract 4001"},
                  {"C", "4002", "O'Neil tract"},
                  {"NC", "4001", "Tract 4001"}}));
  // ASSERT rather than EXPECT, so the contents are never read from a file that was not written.
  ASSERT_TRUE(exported());
  EXPECT_EQ(qt::read_file(export_file_), kExport);
}

// The results database's sectorName is widened to varchar(100) and given a 61-character name. The
// exact comparison then fails if the copied name is cut short in the metrics database.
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
  EXPECT_EQ(err_, "Connection to microenvironmental database succeeded.\n");
  EXPECT_EQ(rows("select RType, hsect, sectorName from sectors order by RType, hsect"),
            (Rows{{"C", "4001", "Tract 4001"}, {"C", "4002", name}, {"NC", "4001", "Tract 4001"}}));
}

TEST_F(MetricsDispatch, PondrelDriversAroundTheirPeopleTable) {
  load("results_pondrel.sql", "micro_pondrel.sql");
  // This adds a noncancer row for person 12 in sector 6003, so an NC sector and a second person
  // reach pondrel_people.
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
  // After both Pondrel drivers succeed, pondrel_people no longer exists in the metrics database.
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

// Only the cancer driver is recorded. No sector name is filled, because naming the sectors comes
// after every driver.
TEST_F(MetricsDispatch, AFailingNoncancerDriverAfterTheCancerDriver) {
  load("results_ombrel.sql");
  setenv("HH_METRICS_TEST_FAIL", "ahq_ombrel", 1);
  EXPECT_EQ(calculate(true), 1);
  EXPECT_EQ(rows("select driver from driver_calls"), Rows{{"acr_ombrel"}});
  EXPECT_EQ(qt::query_value(metrics_.conn(), "select count(*) from sectors where sectorName <> ''"),
            "0");
  EXPECT_FALSE(exported());
}

// Without the "micro database" row the run stops before any driver: driver_calls is never created.
TEST_F(MetricsDispatch, FailuresBeforeTheDrivers) {
  qt::exec_script_file(results_.conn(), kFixtures + "/results_ombrel.sql");
  EXPECT_EQ(calculate(true), 1);
  EXPECT_EQ(err_,
            "Failed to find value in control file for micro database\n"
            "Error getting name of microenvironmental database from risk results database.\n");
  EXPECT_FALSE(has_table("driver_calls"));

  // A name that opens no database fails differently by model. Ombrel fails when it opens the
  // database. Pondrel fails at the pondrel_people merge. rfind(prefix, 0) == 0 checks only how
  // err_ starts.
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
  // Moving record 2 into sector 6003 gives person 11 a second pondrel_people row, so the merge
  // fails on the duplicate key '11'.
  qt::query_rows(micro_.conn(), "update persons set hsect = 6003 where recnum = 2");
  EXPECT_EQ(calculate(false), 1);
  EXPECT_EQ(err_.rfind("Error merging into pondrel_people file; Duplicate entry '11'", 0), 0u)
      << err_;
}

// An existing export file makes the export fail, yet the run still returns 0 and the earlier file
// is left unchanged.
TEST_F(MetricsDispatch, ExportFailuresDoNotFailTheRun) {
  load("results_ombrel.sql");
  qt::write_file(export_file_, "an earlier export\n");
  EXPECT_EQ(calculate(true), 0);
  EXPECT_NE(
      err_.find("Error writing metrics text file. File '" + export_file_ + "' already exists"),
      std::string::npos)
      << err_;
  EXPECT_EQ(qt::read_file(export_file_), "an earlier export\n");

  // The export key is removed and the tables the first run filled are reset. The second run
  // reports the missing key, then the failed export, and still returns 0.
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

}  // namespace
}  // namespace quav
