// hh_metrics run from end to end as a user runs it, on a small Ombrel study: with stand-in metric
// drivers it succeeds, stamps the end time and exports the metrics list; a failing driver ends the
// run with status 1 and no end stamp, stand-in and real driver alike; a Pondrel study runs alike
// whatever the letter case of its table names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "control_table.h"
#include "db_support.h"
#include "text_checks.h"
#include "run_lock.h"
#include "wait_until.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kExe = HH_METRICS_EXE;
const std::string kTestDriversExe = HH_METRICS_TEST_DRIVERS_EXE;
const std::string kHhRiskExe = HH_RISK_EXE;
const std::string kFixtures = HH_METRICS_FIXTURES;

class MetricsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(results_.conn(), kFixtures + "/results_ombrel.sql");
    insert_control_row(results_.conn(), "micro database", micro_.name());
    qt::exec_script_file(micro_.conn(), kFixtures + "/micro_ombrel.sql");
    qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
  }

  void TearDown() override {
    for (const auto& name : outputs_) {
      qt::query_rows(admin_, "drop database if exists `" + name + "`");
      std::error_code ignored;
      std::filesystem::remove(export_file(name), ignored);
    }
  }

  static std::string export_file(const std::string& out) {
    return std::string(std::getenv("MYSQL_HOME")) + "/files/" + out + ".txt";
  }

  // Runs `program` on a control file for a new risk metrics database (named `out` when given),
  // whose name it returns.
  std::string run(const std::string& program, qt::ProgramRun& result,
                  const qt::EnvChanges& env = {}, const std::string& out_name = "") {
    const std::string out = write_control(out_name);
    result = qt::run_program(program, {"control.txt"}, dir_.work().string(), "", env);
    return out;
  }

  // Writes control.txt for a new risk metrics database (named `out_name` when given), whose name
  // it returns.
  std::string write_control(const std::string& out_name = "") {
    const std::string out = out_name.empty() ? qt::unique_db_name("hhm_run") : out_name;
    outputs_.push_back(out);
    std::string control =
        "# A small Ombrel study\ninhalation=true\nmicro database=" + results_.name() +
        "\nrisk metrics database=" + out + "\nchemical properties database=" + chem_.name() +
        "\nsim desc file=" + export_file(out) +
        "\nmicro model=Ombrel\nmax age 1=4\nmax age 2=17\nmax age 3=29\nmax age 4=49\n"
        "max age 5=69\nindividual percentile=mean\nchemical aggregation_none=true\n"
        "chemical aggregation_organ=true\nchemical aggregation_woe=true\n"
        "chemical aggregation_all=true\ngender=each\nrace=all\n"
        "individual res_percentile_lifetime=true\nrbf=false\nprd=false\nsci=false\nhbf=false\n"
        "phd=false\nanalysis year=each\nmulti aggregate only=false\n";
    for (int n = 1; n <= 7; ++n) {
      control += "cancer bin " + std::to_string(n) + "=1e-0" + std::to_string(8 - n) + "\n";
      control += "noncancer bin " + std::to_string(n) + "=" + std::to_string(n) + "\n";
    }
    for (const char* p : {"mean", "median", "75", "90", "95", "99"}) {
      control += std::string("individual res_percentile_") + p + "=false\n";
    }
    dir_.write("control.txt", control);
    return out;
  }

  // Writes control.txt for a Pondrel run of the risk results database `results` into `out`, with
  // the analysis year `year` and the lines that choose genders and races.
  void write_pondrel_control(const std::string& results, const std::string& out, const char* year,
                             const std::string& demography = "gender=all\nrace=all\n") {
    std::string text = "inhalation=true\nmicro database=" + results +
                       "\nrisk metrics database=" + out +
                       "\nchemical properties database=" + chem_.name() +
                       "\nsim desc file=" + export_file(out) +
                       "\nmicro model=pondrel\nurban_rural_sum=false\nmax age 1=4\nmax age 2=17\n"
                       "max age 3=29\nmax age 4=49\nmax age 5=69\nindividual percentile=mean\n"
                       "chemical aggregation_none=true\nchemical aggregation_organ=false\n"
                       "chemical aggregation_woe=false\nchemical aggregation_all=true\n" +
                       demography +
                       "individual res_percentile_lifetime=true\nrbf=true\n"
                       "prd=false\nsci=false\nhbf=false\nphd=false\nanalysis year=" +
                       year + "\n";
    for (int n = 1; n <= 7; ++n) {
      text += "cancer bin " + std::to_string(n) + "=1e-0" + std::to_string(8 - n) + "\n";
      text += "noncancer bin " + std::to_string(n) + "=" + std::to_string(n) + "\n";
    }
    dir_.write("control.txt", text);
  }

  // Whether a session attached to `db` waits for a table lock now.
  bool waiting_for_a_table_lock_in(const std::string& db) {
    return qt::query_value(admin_, "select count(*) from information_schema.processlist where "
                                   "db = '" + db + "' and state like 'Waiting for table%lock'") !=
           "0";
  }

  // The check before the drop opens every table a run reads, those of the results database before
  // the chemical properties' HHBenchmark. A test that holds a run past the drop in a read of a
  // results table closes the gate (`gate` holds HHBenchmark) before the run starts, locks that
  // table once `runs` runs wait at the gate (wait_at_gate), then opens it (unlock tables).
  void close_gate(mysqlpp::Connection& gate) {
    qt::connect(gate, chem_.name());
    qt::query_rows(gate, "lock tables HHBenchmark write");
  }
  // Only this test's runs count: the other tests here run side by side with it on the same
  // server, each behind a gate of its own.
  bool wait_at_gate(int runs) {
    return qt::wait_until([&] {
      return qt::query_value(admin_, "select count(*) from information_schema.processlist where "
                                     "state like 'Waiting for table%lock' and info like "
                                     "'select /* read check */ %`" +
                                         chem_.name() + "`.`HHBenchmark`%'") ==
             std::to_string(runs);
    });
  }

  std::string value(const std::string& out, const std::string& sql) {
    qt::query_rows(admin_, "use `" + out + "`");
    return qt::query_value(admin_, sql);
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb results_{"hhm_rres"};
  qt::ScratchDb chem_{"hhm_rchem"};
  qt::ScratchDb micro_{"hhm_rmic"};
  std::vector<std::string> outputs_;
};

TEST_F(MetricsRun, CompleteRunStampsTheEndAndExportsTheMetricsList) {
  qt::ProgramRun r;
  const std::string out = run(kTestDriversExe, r);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Quav.Risk-HH inhalation risk metrics generator module version 1.1g\n");
  // The study's area source row without a facility (3e-6 of the cancer risks' 1e-5) is named.
  EXPECT_EQ(r.err,
            "Connection to inhalation risk results database succeeded.\n"
            "Connection to chemical properties database succeeded.\n"
            "Connection to microenvironmental database succeeded.\n"
            "Warning: 1 of 4 cancer_risk rows (30.0% of the cancer risk) and 0 of 2 "
            "noncancer_risk rows (0.0% of the hazard) belong to no source group, so no metric "
            "includes them: a row needs a study area, a facility and a source type (none of them "
            "NULL or 0), and a study area that holds the facility in Facilities.\n");
  EXPECT_EQ(value(out, "select endtime >= begtime from times where recnum = 1"), "1");
  EXPECT_EQ(value(out, "select group_concat(driver order by n) from driver_calls"),
            "acr_ombrel,ahq_ombrel");
  EXPECT_EQ(value(out, "select sectorName from sectors where RType = 'C' and hsect = 4002"),
            "O'Neil tract");
  // The stand-in drivers' three rows, one line each.
  const std::string exported = qt::read_file(export_file(out));
  EXPECT_EQ(exported.substr(0, exported.find('\n') + 1),
            "1\tacr\t\t \t71-43-2\tCR per year exposure\texcess lifetime cancer risk; total "
            "races; total genders; each chemical\r\n");
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3);
}

// A Pondrel run whose analysis year holds no risk is refused, with the reason, before it makes
// its risk metrics database; with the year of the study's risk it ends with 0.
TEST_F(MetricsRun, APondrelRunWithoutARiskIsRefusedBeforeItsDatabaseIsMade) {
  qt::ScratchDb results("hhm_rpres");
  qt::ScratchDb micro("hhm_rpmic");
  qt::exec_script_file(results.conn(), kFixtures + "/results_pondrel.sql");  // a risk of 2001
  qt::exec_script_file(micro.conn(), kFixtures + "/micro_pondrel.sql");
  insert_control_row(results.conn(), "micro database", micro.name());
  const auto control = [&](const std::string& out, const char* year) {
    write_pondrel_control(results.name(), out, year);
  };

  std::string out = qt::unique_db_name("hhm_run");
  outputs_.push_back(out);
  control(out, "1999");
  qt::ProgramRun r = qt::run_program(kExe, {"control.txt"}, dir_.work().string());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\n"
                   "No metric can be produced: cancer_risk and noncancer_risk hold no row of the "
                   "analysis year 1999; the risk metrics database is not replaced.\n");
  EXPECT_FALSE(qt::database_exists(admin_, out));

  out = qt::unique_db_name("hhm_run");
  outputs_.push_back(out);
  control(out, "2001");
  r = qt::run_program(kExe, {"control.txt"}, dir_.work().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(value(out, "select count(*) from acr_risk"), "0");
  EXPECT_EQ(value(out, "select endtime >= begtime from times where recnum = 1"), "1");
}

// A Pondrel study moved from a server that folds table names to one that tells them apart: every
// table of its risk results and microenvironmental databases, those hh_risk made included, is found
// in lower case and in capitals, and the run writes the same rows and the same export.
TEST_F(MetricsRun, APondrelStudyGivesTheSameRowsWhateverTheCaseOfItsTableNames) {
  if (!qt::registered_for_case_sensitive_names()) {
    GTEST_SKIP() << "registered once more on the server that tells table names apart";
  }
  qt::ScratchDb results("hhm_rpres");
  qt::ScratchDb micro("hhm_rpmic");
  qt::exec_script_file(results.conn(), kFixtures + "/results_pondrel.sql");
  qt::exec_script_file(micro.conn(), kFixtures + "/micro_pondrel.sql");
  insert_control_row(results.conn(), "micro database", micro.name());
  const std::string out = qt::unique_db_name("hhm_run");
  outputs_.push_back(out);
  write_pondrel_control(results.name(), out, "each", "gender=each\nrace=each\n");
  // Every row of every table of the risk metrics database, sorted; of `times` only which times are
  // stamped. Then the export.
  const auto written = [&] {
    std::filesystem::remove(export_file(out));
    const qt::ProgramRun r = qt::run_program(kExe, {"control.txt"}, dir_.work().string());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    for (const auto& table :
         qt::query_rows(admin_, "select table_name from information_schema.tables where "
                                "table_schema = '" + out + "' order by table_name")) {
      auto table_rows = qt::query_rows(
          admin_, (table[0] == "times" ? "select recnum, begtime is not null, endtime is not null"
                                       : std::string("select *")) +
                      " from `" + out + "`.`" + table[0] + "`");
      std::sort(table_rows.begin(), table_rows.end());
      rows.push_back(table);
      rows.insert(rows.end(), table_rows.begin(), table_rows.end());
    }
    rows.push_back({qt::read_file(export_file(out))});
    return rows;
  };
  const auto as_made = written();
  EXPECT_GT(as_made.size(), 40u);
  // Every table of both databases, renamed from one spelling of its fixture's name to another.
  std::vector<std::pair<qt::ScratchDb*, std::string>> made;
  for (qt::ScratchDb* db : {&results, &micro}) {
    for (const auto& table : qt::query_rows(db->conn(), "show tables")) {
      made.push_back({db, table[0]});
    }
  }
  using Spelling = std::string (*)(std::string);
  const auto respell = [&](Spelling from, Spelling to) {
    for (const auto& [db, table] : made) {
      if (from(table) == to(table)) continue;
      qt::query_rows(db->conn(), "rename table `" + from(table) + "` to `" + to(table) + "`");
    }
  };
  const Spelling as_made_by_fixtures = [](std::string name) { return name; };
  const Spelling lower = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  const Spelling upper = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  for (Spelling spelled : {lower, upper}) {
    respell(as_made_by_fixtures, spelled);
    EXPECT_EQ(written(), as_made) << spelled("Respelled");
    respell(spelled, as_made_by_fixtures);
  }
}

TEST_F(MetricsRun, FailingDriverEndsTheRunWithoutTheEndStamp) {
  qt::ProgramRun r;
  std::string out = run(kTestDriversExe, r, {{"HH_METRICS_TEST_FAIL", "acr_ombrel"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1),
            "acr_ombrel fails in this test\n");
  EXPECT_EQ(value(out, "select endtime is null from times"), "1");
  EXPECT_FALSE(std::filesystem::exists(export_file(out)));

  // The program's own cancer driver fails the same way: a gender that the options compare is
  // NULL in per_results, which the driver meets after the risk metrics database was replaced.
  qt::exec_script(micro_.conn(), "alter table per_results modify gender char(1);\n"
                                 "update per_results set gender = null where person = 101;");
  out = run(kExe, r);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1),
            "per_results holds NULL as the gender of person = 101 in study area = 1, facility = "
            "10, source = 5\n")
      << r.err;
  EXPECT_EQ(value(out, "select endtime is null from times"), "1");
}

TEST_F(MetricsRun, ASecondRunOnTheSameMetricsDatabaseFailsAtOnceAndTheFirstGoesOn) {
  // The first run is held part way, after it made its risk metrics database, by another session's
  // lock on a table of the results database that it reads.
  mysqlpp::Connection gate(true), holder(true);
  close_gate(gate);
  qt::connect(holder, results_.name());
  const std::string out = write_control();
  const auto started = std::chrono::steady_clock::now();
  qt::BackgroundProgram first(kTestDriversExe, {"control.txt"}, dir_.work().string());
  ASSERT_TRUE(wait_at_gate(1));
  qt::query_rows(holder, "lock tables chemicals write");
  qt::query_rows(gate, "unlock tables");
  ASSERT_TRUE(qt::wait_until([&] { return waiting_for_a_table_lock_in(results_.name()); }));

  // The second run would wait for a lock thirty seconds; it is refused after the claim's short
  // wait.
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 30);
  const auto second_started = std::chrono::steady_clock::now();
  const auto second =
      qt::run_program(kTestDriversExe, {"control.txt"}, dir_.work().string(), "", env);
  const std::chrono::duration<double> second_took =
      std::chrono::steady_clock::now() - second_started;
  EXPECT_EQ(second.status, 1);
  // Named as far as its claim tells: a session of the server (the first run's) that holds the
  // claim a run that replaces the database takes.
  const std::string holder_id = qt::word_after(second.err, "server connection ");
  EXPECT_EQ(second.err, "Connection to inhalation risk results database succeeded.\n"
                        "Error opening output risk metrics database: " +
                            out + " is claimed by server connection " + holder_id +
                            " (as a run that replaces it claims it); it is not replaced.\n");
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.processlist where "
                                    "id = '" + holder_id + "'"),
            "1");
  EXPECT_LT(second_took.count(), kRunLockWaitSeconds + 5.0);

  qt::query_rows(holder, "unlock tables");
  const auto r = first.wait();
  const std::chrono::duration<double> first_took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LT(first_took.count(), 60.0);  // the programs' lock wait
  EXPECT_EQ(value(out, "select group_concat(driver order by n) from driver_calls"),
            "acr_ombrel,ahq_ombrel");
  EXPECT_EQ(value(out, "select endtime >= begtime from times where recnum = 1"), "1");
}

TEST_F(MetricsRun, PerResultsIsClaimedFromTheStartToTheLastReadAndNeverBesideARebuild) {
  // An Ombrel run reads per_results of the microenvironmental database, which hh_risk rebuilds.
  qt::exec_script(micro_.conn(), "create table OutputUnits (Output varchar(15) not null primary "
                                 "key, Units varchar(30) not null);\n"
                                 "insert into OutputUnits values ('AvgExp', 'ug/m3');");
  qt::ProgramRun r;
  const std::string previous = run(kTestDriversExe, r);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto before = qt::table_checksums(admin_, previous);

  // hh_risk holds it while it rebuilds it: the run is refused before it replaces anything.
  {
    mysqlpp::Connection rebuild(true);
    qt::connect(rebuild);
    ASSERT_EQ(claim_table_to_rebuild(rebuild, micro_.name(), "per_results").state,
              TableClaimState::kHeld);
    run(kTestDriversExe, r, {}, previous);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\n"
                     "Error opening output risk metrics database: " + previous +
                         " is not replaced. The per_results table of " + micro_.name() +
                         " is claimed by server connection " +
                         qt::query_value(rebuild, "select connection_id()") +
                         " (as a run that rebuilds it claims it); run again once it has let it "
                         "go.\n");
    EXPECT_EQ(qt::table_checksums(admin_, previous), before);
  }
  // Another session that holds the table's lock but no rebuild's claim is named as it is known.
  {
    mysqlpp::Connection other(true);
    qt::connect(other);
    ASSERT_TRUE(claim_output_table(other, micro_.name(), "per_results"));
    run(kTestDriversExe, r, {}, previous);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, " is not replaced. The per_results table of " + micro_.name() +
                                        " is locked by server connection " +
                                        qt::query_value(other, "select connection_id()") +
                                        " (not as a run claims it); run again once it has let it "
                                        "go.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, previous), before);
  }

  // Two runs held in their set-up by a lock on a results table both hold it, and hh_risk, which
  // would rebuild it, is refused at its start, replacing nothing.
  mysqlpp::Connection gate(true), holder(true);
  close_gate(gate);
  qt::connect(holder, results_.name());
  // Whether both runs' sessions on the results wait for a table lock in a statement that starts
  // with `statement`.
  const auto both_wait_in = [&](const std::string& statement) {
    return qt::wait_until([&] {
      return qt::query_value(admin_, "select count(*) from information_schema.processlist where "
                                     "db = '" + results_.name() + "' and state like 'Waiting for "
                                     "table%lock' and info like '" + statement + "%'") == "2";
    });
  };
  // Each run in a directory of its own, with a control file for a database of its own.
  qt::ScratchDir first_dir, second_dir;
  write_control();
  std::filesystem::copy_file(dir_.work() / "control.txt", first_dir.work() / "control.txt");
  const std::string second_out = write_control();
  std::filesystem::copy_file(dir_.work() / "control.txt", second_dir.work() / "control.txt");
  qt::BackgroundProgram first(kTestDriversExe, {"control.txt"}, first_dir.work().string());
  qt::BackgroundProgram second(kTestDriversExe, {"control.txt"}, second_dir.work().string());
  ASSERT_TRUE(wait_at_gate(2));
  qt::query_rows(holder, "lock tables chemicals write, sectors write");
  qt::query_rows(gate, "unlock tables");
  ASSERT_TRUE(both_wait_in(""));

  const std::string risk_out = qt::unique_db_name("hhm_risk");
  outputs_.push_back(risk_out);
  qt::ScratchDir risk_dir;
  risk_dir.write("control.txt", "overwrite output database=true\ninhalation=true\nmicro database=" +
                                    micro_.name() + "\nrisk database micro=" + risk_out +
                                    "\nmicro model=ombrel\n");
  const auto risk = qt::run_program(kHhRiskExe, {"control.txt"}, risk_dir.work().string());
  EXPECT_EQ(risk.status, 1);
  EXPECT_TRUE(qt::contains(risk.err, "Error opening inhalation database. The per_results table "
                                     "of " + micro_.name() + " is claimed for reading by "
                                     "server connection "))
      << risk.err;
  EXPECT_FALSE(qt::database_exists(admin_, risk_out));

  // Past the drivers, the last readers of per_results, the runs have given it back: held now by
  // the lock on the results' sectors, which they name next, they leave a rebuild free to start.
  qt::query_rows(holder, "lock tables sectors write");
  ASSERT_TRUE(both_wait_in("select `hsect`, `sectorName` from sectors"));
  mysqlpp::Connection rebuild(true);
  qt::connect(rebuild);
  EXPECT_EQ(claim_table_to_rebuild(rebuild, micro_.name(), "per_results").state,
            TableClaimState::kHeld);
  rebuild.disconnect();
  qt::query_rows(holder, "unlock tables");
  EXPECT_EQ(first.wait().status, 0);
  EXPECT_EQ(second.wait().status, 0);
  EXPECT_EQ(value(second_out, "select group_concat(driver order by n) from driver_calls"),
            "acr_ombrel,ahq_ombrel");
}

TEST_F(MetricsRun, TheRiskResultsDatabaseIsClaimedForEitherModel) {
  // hh_risk replaces a results database only when no run reads it, claiming it as
  // claim_database_to_rebuild does; a run of either model claims the results it reads before it
  // replaces anything, and holds the claim to its end.
  qt::ScratchDb pondrel_results("hhm_rpres");
  qt::ScratchDb pondrel_micro("hhm_rpmic");
  qt::exec_script_file(pondrel_results.conn(), kFixtures + "/results_pondrel.sql");
  qt::exec_script_file(pondrel_micro.conn(), kFixtures + "/micro_pondrel.sql");
  insert_control_row(pondrel_results.conn(), "micro database", pondrel_micro.name());
  const struct {
    const char* model;
    qt::ScratchDb& results;
    std::function<void(const std::string& out)> control;
  } cases[] = {
      {"ombrel", results_, [&](const std::string& out) { write_control(out); }},
      {"pondrel", pondrel_results,
       [&](const std::string& out) {
         write_pondrel_control(pondrel_results.name(), out, "2001");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string out = qt::unique_db_name("hhm_run");
    outputs_.push_back(out);
    c.control(out);
    ASSERT_EQ(qt::run_program(kTestDriversExe, {"control.txt"}, dir_.work().string()).status, 0);
    const auto before = qt::table_checksums(admin_, out);

    {
      mysqlpp::Connection replacing(true);
      qt::connect(replacing);
      ASSERT_EQ(claim_database_to_rebuild(replacing, c.results.name()).state,
                TableClaimState::kHeld);
      const auto r = qt::run_program(kTestDriversExe, {"control.txt"}, dir_.work().string());
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(qt::contains(r.err, "Error opening output risk metrics database: " + out +
                                          " is not replaced. The risk results database " +
                                          c.results.name() + " is claimed by server "
                                          "connection " +
                                          qt::query_value(replacing, "select connection_id()") +
                                          " (as a run that replaces it claims it); run again "
                                          "once it has let it go.\n"))
          << r.err;
      EXPECT_EQ(qt::table_checksums(admin_, out), before);
    }

    // A run held in its set-up, past the drop, by a lock on the results' chemicals.
    std::filesystem::remove(export_file(out));
    mysqlpp::Connection gate(true), holder(true);
    close_gate(gate);
    qt::connect(holder, c.results.name());
    qt::BackgroundProgram held(kTestDriversExe, {"control.txt"}, dir_.work().string());
    ASSERT_TRUE(wait_at_gate(1));
    qt::query_rows(holder, "lock tables chemicals write");
    qt::query_rows(gate, "unlock tables");
    ASSERT_TRUE(qt::wait_until([&] { return waiting_for_a_table_lock_in(c.results.name()); }));
    mysqlpp::Connection replacing(true);
    qt::connect(replacing);
    EXPECT_EQ(claim_database_to_rebuild(replacing, c.results.name()).state,
              TableClaimState::kRead);
    qt::query_rows(holder, "unlock tables");
    EXPECT_EQ(held.wait().status, 0);
    // Given back with the run's end.
    EXPECT_EQ(claim_database_to_rebuild(replacing, c.results.name()).state,
              TableClaimState::kHeld);
  }
}

TEST_F(MetricsRun, ARerunRightAfterAKilledRunIsAccepted) {
  // The first run is killed (kill -9) while its session that holds the risk metrics database is
  // inside a statement: a write of `sectors`, which another session holds locked. The server ends
  // that session, and gives the database back, only once the statement is over, which the test
  // lets happen a second after the rerun starts. The rerun waits that moment out and completes.
  mysqlpp::Connection gate(true), holder(true), blocker(true);
  close_gate(gate);
  qt::connect(holder, results_.name());
  qt::connect(blocker);
  const std::string out = write_control();
  qt::BackgroundProgram first(kTestDriversExe, {"control.txt"}, dir_.work().string());
  // The run reads the results' chemicals in its set-up, once the risk metrics database is made.
  ASSERT_TRUE(wait_at_gate(1));
  qt::query_rows(holder, "lock tables chemicals write");
  qt::query_rows(gate, "unlock tables");
  ASSERT_TRUE(qt::wait_until([&] { return waiting_for_a_table_lock_in(results_.name()); }));
  qt::query_rows(blocker, "lock tables `" + out + "`.sectors write");
  qt::query_rows(holder, "unlock tables");
  ASSERT_TRUE(qt::wait_until([&] { return waiting_for_a_table_lock_in(out); }));
  EXPECT_EQ(first.kill().status, 128 + 9);

  qt::BackgroundProgram rerun(kTestDriversExe, {"control.txt"}, dir_.work().string());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  qt::query_rows(blocker, "unlock tables");
  const auto r = rerun.wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(value(out, "select group_concat(driver order by n) from driver_calls"),
            "acr_ombrel,ahq_ombrel");
  EXPECT_EQ(value(out, "select endtime >= begtime from times where recnum = 1"), "1");
}

TEST_F(MetricsRun, AStatementThatWaitsTooLongForALockIsNamed) {
  // Another session holds a table that the run reads; the run waits a second for it before the
  // risk metrics database is replaced, where it checks that it may read the table.
  const std::string waited =
      "Lock wait timeout exceeded; try restarting transaction (the statement that waited: "
      "select /* read check */ ";
  const struct {
    qt::ScratchDb& db;
    const char* table;
    std::string message;
  } cases[] = {
      {chem_, "HHBenchmark",
       "Error opening chemical properties database. " + waited +
           "`ChemURF`, `WOE_Inh`, `ChemRFC`, `CAS` from `" + chem_.name() +
           "`.`HHBenchmark` limit 0)\n"},
      {results_, "sel_SourceTypes",
       "Error opening inhalation risk results database. " + waited + "`SourceTypeID` from `" +
           results_.name() + "`.`sel_SourceTypes` limit 0)\n"},
  };
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    mysqlpp::Connection holder(true);
    qt::connect(holder, c.db.name());
    qt::query_rows(holder, std::string("lock tables ") + c.table + " write");
    qt::ProgramRun r;
    const std::string out = run(kTestDriversExe, r, env);
    qt::query_rows(holder, "unlock tables");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(qt::database_exists(admin_, out));
  }
}

TEST_F(MetricsRun, AFailedReadOfTheRunsOwnFacilitiesFailsTheRun) {
  // The run is held in its set-up by a lock on the results' StudyAreas, after it copied the
  // facilities into its own Facilities; a second session then holds that table, so that the
  // run's read of the facilities of each study area waits longer than its lock wait. Without
  // them the study area's groups would be missing from every metric.
  mysqlpp::Connection gate(true), results_holder(true), facilities_holder(true);
  close_gate(gate);
  qt::connect(results_holder, results_.name());
  qt::connect(facilities_holder);
  const std::string out = write_control();
  // Long enough for the test to move the locks on a busy machine, short enough to wait out.
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 5);
  qt::BackgroundProgram held(kTestDriversExe, {"control.txt"}, dir_.work().string(), "", env);
  ASSERT_TRUE(wait_at_gate(1));
  qt::query_rows(results_holder, "lock tables StudyAreas write");
  qt::query_rows(gate, "unlock tables");
  if (!qt::wait_until([&] { return waiting_for_a_table_lock_in(results_.name()); })) {
    qt::query_rows(results_holder, "unlock tables");
    FAIL() << "the run never waited for StudyAreas:\n" << held.wait().err;
  }
  qt::query_rows(facilities_holder, "lock tables `" + out + "`.Facilities write");
  qt::query_rows(results_holder, "unlock tables");
  const auto r = held.wait();
  qt::query_rows(facilities_holder, "unlock tables");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(qt::contains(r.err, "\nError reading the facilities of study area 1 from the risk "
                                  "metrics database; Lock wait timeout exceeded"))
      << r.err;
  EXPECT_EQ(value(out, "select endtime is null from times"), "1");
}

TEST_F(MetricsRun, AFailedExportEndsTheRunWithStatus1) {
  // The server writes over nothing at the export's path. A file it can read there is refused
  // before the run begins (previous_metrics_test.cpp); a directory it cannot tell beforehand.
  qt::ProgramRun r;
  const std::string out = qt::unique_db_name("hhm_run");
  std::filesystem::create_directory(export_file(out));
  ASSERT_EQ(run(kTestDriversExe, r, {}, out), out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1),
            "Error writing metrics text file. File '" + export_file(out) + "' already exists\n");
  EXPECT_EQ(value(out, "select count(*) from metrics"), "3");
  EXPECT_EQ(value(out, "select endtime is null from times"), "1");
  EXPECT_TRUE(std::filesystem::is_directory(export_file(out)));
}

}  // namespace
}  // namespace quav
