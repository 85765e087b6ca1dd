// hh_metrics run as a user runs it: environment, control file, the databases it opens, the risk
// metrics database it creates afresh and the control file copied into it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "control_table.h"
#include "db_support.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using qt::contains;
using Rows = std::vector<std::vector<std::string>>;

const std::string kExe = HH_METRICS_EXE;
const std::string kBanner = "Quav.Risk-HH inhalation risk metrics generator module version 1.1g\n";
const std::string kFixtures = HH_METRICS_FIXTURES;

class MetricsEntry : public ::testing::Test {
 protected:
  void SetUp() override { qt::connect(admin_); }

  qt::ProgramRun run(const std::string& control) {
    dir_.write("control.txt", control);
    return dir_.run(kExe, "", {"control.txt"});
  }

  // The run options of a valid control file (those set-up reads), every metric beyond the annual
  // ones off, without the line of `leave_out`: a run that gets past them goes on to its set-up.
  static std::string options(const std::string& leave_out = "") {
    std::string text =
        "micro model=ombrel\nindividual percentile=mean\nchemical aggregation_none=true\n"
        "chemical aggregation_organ=false\nchemical aggregation_woe=false\n"
        "chemical aggregation_all=false\ngender=all\nrace=all\n"
        "individual res_percentile_lifetime=false\nrbf=false\nprd=false\nsci=false\n"
        "hbf=false\nphd=false\nanalysis year=each\nmulti aggregate only=false\n";
    for (int n = 1; n <= 5; ++n) {
      text += "max age " + std::to_string(n) + "=" + std::to_string(n * 14 - 1) + "\n";
    }
    for (int n = 1; n <= 7; ++n) {
      text += "cancer bin " + std::to_string(n) + "=1e-0" + std::to_string(8 - n) + "\n";
      text += "noncancer bin " + std::to_string(n) + "=" + std::to_string(n) + "\n";
    }
    for (const char* p : {"mean", "median", "75", "90", "95", "99"}) {
      text += std::string("individual res_percentile_") + p + "=false\n";
    }
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at) + 1;
      const std::string line = text.substr(at, end - at);
      if (leave_out.empty() || line.rfind(leave_out + "=", 0) != 0) kept += line;
      at = end;
    }
    return kept;
  }

  // A metrics database name this test owns, dropped when the test ends.
  std::string metrics_name(const std::string& prefix = "hhm_out") {
    names_.push_back(qt::unique_db_name(prefix));
    return names_.back();
  }

  // Gives the results database a `control` table holding `rows` ("('key', 'value'), ...").
  void results_control(const std::string& rows) {
    qt::exec_script(results_.conn(),
                    "create table control (control_info varchar(40) not null primary key, "
                    "control_value varchar(190));\ninsert into control values " + rows + ";");
  }

  // A study whose inputs pass every check made before the risk metrics database is replaced, and
  // whose set-up then fails: a selected facility that the results do not hold.
  void load_study_that_fails_in_set_up() {
    qt::exec_script_file(results_.conn(), kFixtures + "/results_ombrel.sql");
    qt::exec_script(results_.conn(), "insert into sel_Facilities values (99);");
    insert_control_row(results_.conn(), "micro database", micro_.name());
    qt::exec_script_file(micro_.conn(), kFixtures + "/micro_ombrel.sql");
    qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
  }
  const std::string kSetUpFailure = "Facility information not found for FacilityID = 99\n";

  // Puts a table into `db` that a replaced database would lose.
  void mark(const std::string& db) {
    qt::query_rows(admin_, "create table `" + db + "`.keep_me (x int)");
  }
  bool kept(const std::string& db) {
    return qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                   "table_schema = '" + db + "' and table_name = 'keep_me'") == "1";
  }

  void TearDown() override {
    for (const auto& name : names_)
      qt::query_rows(admin_, "drop database if exists `" + name + "`");
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb results_{"hhm_results"};
  qt::ScratchDb chem_{"hhm_chem"};
  qt::ScratchDb micro_{"hhm_emicro"};
  std::vector<std::string> names_;
};

TEST(MetricsEntryEnvironment, MissingCredentialsEndTheRunBeforeTheControlFile) {
  const struct {
    qt::EnvChanges env;
    std::string message;
  } cases[] = {
      {{{"MYSQL_USER", std::nullopt}},
       "No database user name in environment. Please set value for MYSQL_USER.\n"},
      {{{"MYSQL_PASSWORD", std::nullopt}},
       "No database password in environment. Please set value for MYSQL_PASSWORD.\n"},
  };
  for (const auto& c : cases) {
    const auto r = qt::run_program(kExe, {"/nonexistent/control.txt"}, "", "", c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, kBanner);
  }
}

TEST_F(MetricsEntry, NoControlFile) {
  auto r = qt::run_program(kExe, {(dir_.work() / "missing.txt").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "ERROR! Could not open control file.\n");

  r = qt::run_program(kExe, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Usage: hh_metrics <control file>\n");
}

TEST_F(MetricsEntry, InhalationSwitchedOffOrNeverOnReplacesNothing) {
  for (const std::string switch_line :
       {"", "inhalation=yes\n", "inhalation=true\ninhalation=1\n", "inhalation=true \n"}) {
    const std::string out = metrics_name();
    qt::query_rows(admin_, "create database `" + out + "`");
    mark(out);
    const auto r = run(switch_line + "risk metrics database=" + out +
                       "\nchemical properties database=" + chem_.name() + "\n");
    EXPECT_EQ(r.status, 1) << switch_line;
    EXPECT_EQ(r.err,
              "Connection to chemical properties database succeeded.\n"
              "User selected to not calculate inhalation metrics. Exiting program.\n");
    // A run that ends with 1 leaves the risk metrics database as it was.
    EXPECT_TRUE(kept(out)) << switch_line;
  }
}

TEST_F(MetricsEntry, MicroDatabaseCountsOnlyAfterTheSwitch) {
  const std::string out = metrics_name();
  auto r =
      run("micro database=" + results_.name() + "\nInhalation=TRUE\nrisk metrics database=" + out +
          "\nchemical properties database=" + chem_.name() + "\n" + options());
  EXPECT_EQ(r.status, 1);
  // Refused before the risk metrics database is made, and so before the line after it.
  EXPECT_EQ(r.err,
            "No risk inhalation results database is open: the control file needs a \"micro "
            "database\" line after \"inhalation=true\".\n");
  EXPECT_FALSE(qt::database_exists(admin_, out));

  r = run("Inhalation=TRUE\nmicro database=" + results_.name() + "\nrisk metrics database=" + out +
          "\n" + options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Connection to inhalation risk results database succeeded.\n"
            "No chemical properties database is open: the control file needs a \"chemical "
            "properties database\" line.\n");

  r = run("inhalation=true\nmicro database=no_such_database_hhm\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Error opening inhalation risk results database. Unknown database"))
      << r.err;
}

TEST_F(MetricsEntry, RiskMetricsDatabaseIsMadeAfreshWithItsFixedTables) {
  const std::string out = metrics_name();
  qt::query_rows(admin_, "create database `" + out + "`");
  qt::query_rows(admin_, "create table `" + out + "`.old_results (x int)");

  load_study_that_fails_in_set_up();
  const auto r =
      run("inhalation=true\nmicro database=" + results_.name() + "\nrisk metrics database=" + out +
          "\nchemical properties database=" + chem_.name() + "\n" + options());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, kSetUpFailure)) << r.err;
  // The fixed tables, and those set-up made before it failed (the names as the server folds them).
  EXPECT_EQ(qt::query_rows(admin_,
                           "select lower(table_name) from information_schema.tables where "
                           "table_schema = '" +
                               out + "' order by 1"),
            (Rows{{"agebins"},
                  {"chemicals"},
                  {"control"},
                  {"critical_effects"},
                  {"facilities"},
                  {"genders"},
                  {"metrics"},
                  {"races"},
                  {"riskbins"},
                  {"sectors"},
                  {"sourcetypes"},
                  {"times"},
                  {"years"}}));
  // Row 1 of `times` holds the start; the end is stamped only after a successful run.
  EXPECT_EQ(qt::query_value(admin_,
                            "select concat(recnum, ':', begtime is not null, ':', "
                            "endtime is null) from `" +
                                out + "`.times"),
            "1:1:1");
  // Inserts that leave out columns work under the server's strict mode.
  qt::query_rows(admin_, "insert into `" + out + "`.sectors (hsect) values (4001)");
  qt::query_rows(admin_, "insert into `" + out +
                             "`.chemicals (chemical_num, CAS, Woe_id, "
                             "TargetOrgan_ID) values (999, '71-43-2', 0, 0)");
  EXPECT_EQ(qt::query_value(admin_, "select concat('[', RType, '][', sectorName, ']') from `" +
                                        out + "`.sectors where RType = ' '"),
            "[][]");
  EXPECT_EQ(
      qt::query_value(admin_, "select concat(isCancer, isNoncancer) from `" + out +
                                  "`.chemicals where chemical_num = 999"),
      "00");
}

TEST_F(MetricsEntry, NamesTheRunReadsAreNeverReplaced) {
  // The results database names its own microenvironmental and population databases.
  qt::ScratchDb micro("hhm_micro");
  qt::ScratchDb pop("hhm_pop");
  results_control("('micro database', '" + micro.name() + "'), ('Ombrel Pop Database', '" +
                  pop.name() + "')");
  for (const qt::ScratchDb* db : {&results_, &chem_, &micro, &pop}) mark(db->name());
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {chem_.name(), "also named for another database in the control file"},
      {results_.name(), "also named for another database in the control file"},
      {micro.name(),
       "named for a database that the risk results database " + results_.name() + " uses"},
      {pop.name(),
       "named for a database that the risk results database " + results_.name() + " uses"},
      {"MySQL", "a system database"},
      {"information_schema", "a system database"},
  };
  for (const auto& c : cases) {
    // The metrics line comes first: the check does not wait for the lines that name the others.
    std::string upper = c.name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto r = run("risk metrics database=" + upper + "\ninhalation=true\nmicro database=" +
                       results_.name() + "\nchemical properties database=" + chem_.name() + "\n");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "Error opening output risk metrics database: " + upper + " is " + c.reason +
                         "; it is not replaced.\n");
  }
  for (const qt::ScratchDb* db : {&results_, &chem_, &micro, &pop}) {
    EXPECT_TRUE(kept(db->name())) << db->name();
  }
}

TEST_F(MetricsEntry, NamesAreComparedAsTheServerFoldsThemAndLongPathsAreRefusedFirst) {
  // The server folds "\xC3\x84" (A with diaeresis) to "\xC3\xA4" as it folds "A" to "a".
  const std::string suffix = qt::unique_db_name("");
  const std::string chem = "hhm_chem\xC3\xA4" + suffix;
  const std::string chem_upper = "HHM_CHEM\xC3\x84" + suffix;
  qt::exec_script(admin_, "create database `" + chem + "`;\ncreate table `" + chem +
                              "`.keep_me (x int);");
  qt::DropOnExit drop_chem({chem});
  auto r = run("inhalation=true\nrisk metrics database=" + chem_upper +
               "\nchemical properties database=" + chem + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error opening output risk metrics database: " + chem_upper +
                       " is also named for another database in the control file; it is not "
                       "replaced.\n");
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                    "table_schema = '" + chem + "' and table_name = 'keep_me'"),
            "1");

  // A path the `control` table cannot hold is refused before the old metrics database is dropped.
  const std::string out = metrics_name();
  qt::exec_script(admin_, "create database `" + out + "`;\ncreate table `" + out +
                              "`.keep_me (x int);");
  const std::string long_name = std::string(187, 'c') + ".txt";  // 191 characters
  dir_.write(long_name, "inhalation=true\nrisk metrics database=" + out + "\n");
  r = dir_.run(kExe, "", {long_name});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR! The control file's path is longer than 190 characters, more than the "
                   "control table holds.\n");
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                    "table_schema = '" + out + "' and table_name = 'keep_me'"),
            "1");
}

TEST_F(MetricsEntry, KeysAreReadAsTheServerComparesThem) {
  // The run's own lookups go through the server, which ignores trailing blanks and folds letters
  // by its collation: a blank before "=", copied from hh_risk's control file, still names the
  // population database.
  qt::ScratchDb micro("hhm_micro");
  qt::ScratchDb pop("hhm_pop");
  qt::ScratchDb residency("hhm_res");
  results_control("('micro database', '" + micro.name() + "'), ('ombrel pop database ', '" +
                  pop.name() + "')");
  for (const qt::ScratchDb* db : {&pop, &residency}) mark(db->name());
  const std::string in_file = "also named for another database in the control file";
  const struct {
    std::string line;  // a further line of hh_metrics' own control file
    std::string name;  // the risk metrics database asked for
    std::string reason;
  } cases[] = {
      {"", pop.name(),
       "named for a database that the risk results database " + results_.name() + " uses"},
      {"ed database =" + residency.name(), residency.name(), in_file},
      // "\xC3\x89" (E with acute) is "E" to the server's default collation.
      {"ED databas\xC3\x89=" + residency.name(), residency.name(), in_file},
  };
  for (const auto& c : cases) {
    const auto r = run("inhalation=true\nmicro database=" + results_.name() + "\n" + c.line +
                       "\nrisk metrics database=" + c.name + "\n");
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\n"
                     "Error opening output risk metrics database: " +
                         c.name + " is " + c.reason + "; it is not replaced.\n");
  }
  for (const qt::ScratchDb* db : {&pop, &residency}) EXPECT_TRUE(kept(db->name())) << db->name();
}

TEST_F(MetricsEntry, AControlTableThatCannotBeReadRefusesEveryName) {
  qt::ScratchDb pop("hhm_pop");
  results_control("('ombrel pop database', '" + pop.name() + "')");
  mark(pop.name());
  dir_.write("control.txt", "inhalation=true\nmicro database=" + results_.name() +
                                "\nrisk metrics database=" + pop.name() + "\n");

  // Another session holds the results database's `control` table; the run waits a second for it.
  mysqlpp::Connection holder(true);
  qt::connect(holder, results_.name());
  qt::query_rows(holder, "lock tables control write");
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 1);
  auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", env);
  EXPECT_EQ(r.status, 1);
  const std::string head = "Connection to inhalation risk results database succeeded.\n"
                           "Error opening output risk metrics database: " +
                           pop.name() +
                           " is not checked against the databases that the risk results database " +
                           results_.name() +
                           " names, since its control table cannot be read: Lock wait timeout "
                           "exceeded; try restarting transaction (the statement that waited: "
                           "select control_value";
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
  EXPECT_TRUE(contains(r.err, " from `" + results_.name() + "`.control where ")) << r.err;
  EXPECT_TRUE(contains(r.err, "); it is not replaced.\n")) << r.err;
  EXPECT_TRUE(kept(pop.name()));

  // Once the table is free the same name is refused for what it is.
  qt::query_rows(holder, "unlock tables");
  r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, pop.name() + " is named for a database that the risk results "
                                           "database " + results_.name() +
                                           " uses; it is not replaced.\n"))
      << r.err;
}

TEST_F(MetricsEntry, ADatabaseTheRunReadsThatCannotBeListedRefusesTheReplacement) {
  // Only a server that tells table names apart lists the tables of the run's inputs before the
  // risk metrics database is replaced: one that folds names holds none under two spellings.
  if (!qt::registered_for_case_sensitive_names()) {
    GTEST_SKIP() << "registered once more on the server that tells table names apart";
  }
  // A user who may read the risk results database and write the risk metrics database, but may
  // not read the Ombrel population database that the results database names.
  qt::ScratchDb pop("hhm_pop");
  results_control("('ombrel pop database', '" + pop.name() + "')");
  const std::string out = metrics_name();
  qt::exec_script(admin_, "create database `" + out + "`");
  mark(out);
  const std::string user = qt::unique_db_name("hhm_user");
  const std::string account = "'" + user + "'@'localhost'";
  qt::exec_script(admin_, "create user " + account + " identified by 'its password';\n"
                          "grant all on `" + results_.name() + "`.* to " + account + ";\n"
                          "grant all on `" + out + "`.* to " + account + ";");
  dir_.write("control.txt", "inhalation=true\nmicro database=" + results_.name() +
                                "\nrisk metrics database=" + out + "\n");
  const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "",
                                 {{"MYSQL_USER", user}, {"MYSQL_PASSWORD", "its password"}});
  qt::exec_script(admin_, "drop user " + account);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\n"
                   "Error opening output risk metrics database: " + out +
                       " is not replaced. The tables of the database " + pop.name() +
                       " cannot be listed: Access denied for user '" + user +
                       "'@'localhost' to database '" + pop.name() + "'\n");
  EXPECT_TRUE(kept(out));
}

TEST_F(MetricsEntry, EmptyMetricsDatabaseName) {
  const auto r = run("inhalation=true\nrisk metrics database=\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error opening output risk metrics database: database name not supplied\n");
}

TEST_F(MetricsEntry, ControlFileIsCopiedWithTheSimDescFilePathRule) {
  // A path with a back-slash, as on the original platform, and lines ended by CR LF. The paths
  // lie where the test server writes files, so that the export is not refused before the run.
  const std::string head =
      "# metrics of a study\ninhalation=true\r\nmicro database=" + results_.name() +
      "\nnote=it's = fine\r\n";
  const std::string files = std::string(std::getenv("MYSQL_HOME")) + "/files";
  const struct {
    std::string line;
    std::string key, stored;
  } cases[] = {
      {"sim desc file=" + files + "\\desc.txt", "sim desc file", files + "/desc.txt"},
      // Only the exact key is converted.
      {"Sim Desc File=" + files + "/x\\y.txt", "Sim Desc File", files + "/x\\y.txt"},
  };
  load_study_that_fails_in_set_up();
  for (const auto& c : cases) {
    const std::string out = metrics_name();
    dir_.write("sub\\control.txt", head + "risk metrics database=" + out +
                                      "\nchemical properties database=" + chem_.name() + "\n" +
                                      c.line + "\n" + options());
    const auto r = dir_.run(kExe, "", {"sub\\control.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(qt::query_rows(admin_, "select control_info, control_value from `" + out +
                                         "`.control where control_info in ('Control File', "
                                         "'inhalation', 'micro database', 'note', 'risk metrics "
                                         "database', 'sim desc file') order by control_info"),
              (Rows{{"Control File", "sub/control.txt"},
                    {"inhalation", "true"},
                    {"micro database", results_.name()},
                    {"note", "it's = fine"},
                    {"risk metrics database", out},
                    {c.key, c.stored}}));
  }
}

TEST_F(MetricsEntry, ALineTheControlTableWouldRefuseLeavesThePreviousMetrics) {
  // Every line goes into the `control` table of the new risk metrics database once, as the server
  // compares keys there, beside the "Control File" row: a line it would refuse is refused before
  // the previous database is dropped.
  const std::string out = metrics_name();
  qt::query_rows(admin_, "create database `" + out + "`");
  qt::query_rows(admin_, "create table `" + out + "`.acr (person_num int, risk_value float)");
  qt::query_rows(admin_, "insert into `" + out + "`.acr values (101, 2.5e-6), (102, 1e-5)");
  mark(out);
  const auto before = qt::table_checksums(admin_, out);
  const std::string head = "inhalation=true\nrisk metrics database=" + out + "\n";
  const std::string refused = "Error opening output risk metrics database: " + out +
                              " is not replaced. Control file line ";
  const std::string once = ": the control table holds each key once.\n";
  const struct {
    std::string lines;  // after the two of `head`
    std::string message;
  } cases[] = {
      {"gender=each\ngender=each\n",
       refused + "4 \"gender=each\" repeats the key of line 3 \"gender=each\"" + once},
      {"rbf=true\n# x\nRBF =false\n",
       refused + "5 \"RBF =false\" repeats the key of line 3 \"rbf=true\"" + once},
      // The program's exception for "sim desc file" makes its second row no less lost.
      {"sim desc file=/tmp/a.txt\nsim desc file=/tmp/b.txt\n",
       refused + "4 \"sim desc file=/tmp/b.txt\" repeats the key of line 3 \"sim desc "
                 "file=/tmp/a.txt\"" + once},
      {"control file=x\n", refused + "3 \"control file=x\" has the key of the row \"Control "
                                     "File\" that the program writes into the control table "
                                     "itself.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto r = run(head + c.lines);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(qt::table_checksums(admin_, out), before);
  }
}

TEST_F(MetricsEntry, FailingSetUpLeavesNoEndStamp) {
  load_study_that_fails_in_set_up();
  const std::string out = metrics_name();
  const auto r =
      run("inhalation=true\nmicro database=" + results_.name() + "\nrisk metrics database=" + out +
          "\nchemical properties database=" + chem_.name() + "\n" + options());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "\n" + kSetUpFailure)) << r.err;
  EXPECT_EQ(qt::query_value(admin_, "select endtime is null from `" + out + "`.times"), "1");
}

}  // namespace
}  // namespace quav
