// hh_risk's driver run as a user runs it: environment, control file, input databases and the
// creation of the two results databases, against the throwaway server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "control_table.h"
#include "db_support.h"
#include "run_lock.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using qt::contains;

const std::string kExe = HH_RISK_EXE;
const std::string kFixtures = HH_RISK_FIXTURES;
const std::string kSampleDir = HH_RISK_SAMPLE_DIR;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { qt::connect(admin_); }

  // Writes the control file under `name` in the run's directory and runs hh_risk on it there.
  qt::ProgramRun run(const std::string& control, const std::string& name = "control.txt") {
    dir_.write(name, control);
    return dir_.run(kExe, "", {name});
  }

  // The lines, for the end of a control file that switches the runs on, that name the inputs of
  // a study for the ingestion run (the bundled sample), the inhalation run (a small Pondrel
  // study) or both, and a chemical properties database that serves both (`chem_props` instead
  // when given): a run switched on gets past the checks of its inputs with them, and replaces its
  // results database. Loaded into databases of the test's own at the first call.
  std::string study_lines(bool ingestion, bool inhalation, const std::string& chem_props = "") {
    if (!chem_) {
      chem_.emplace("hh_dchem");
      qt::exec_script_file(chem_->conn(), kSampleDir + "/ingestion/demo_chemprops_ing.sql");
      qt::exec_script(chem_->conn(), "alter table HHBenchmark add ChemURF double not null default "
                                     "0, add ChemRFC double not null default 0");
      cohort_.emplace("hh_dcohort");
      qt::exec_script_file(cohort_->conn(), kSampleDir + "/ingestion/demo_cohort.sql");
      residency_.emplace("hh_dres");
      qt::exec_script_file(residency_->conn(), kSampleDir + "/ingestion/demo_residency.sql");
      micro_.emplace("hh_dmicro");
      qt::exec_script_file(micro_->conn(), kFixtures + "/micro_pondrel.sql");
    }
    std::string lines = "chemical properties database=" +
                        (chem_props.empty() ? chem_->name() : chem_props) + "\n";
    if (ingestion) {
      lines += "cohort database=" + cohort_->name() + "\nED database=" + residency_->name() +
               "\nsingle timestep=false\ndefault=false\n";
    }
    if (inhalation) lines += "micro database=" + micro_->name() + "\nmicro model=pondrel\n";
    return lines;
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  std::optional<qt::ScratchDb> chem_, cohort_, residency_, micro_;
};

TEST(DriverEnvironment, MissingCredentialsEndTheRunBeforeTheControlFile) {
  struct Case {
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::string message;
  };
  const Case cases[] = {
      {{{"MYSQL_USER", std::nullopt}},
       "No database user name in environment. Please set value for MYSQL_USER.\n"},
      {{{"MYSQL_PASSWORD", std::nullopt}},
       "No database password in environment. Please set value for MYSQL_PASSWORD.\n"},
  };
  for (const auto& c : cases) {
    // The control file does not exist: the run must end before it would look for it.
    const auto r = qt::run_program(kExe, {"/nonexistent/control.txt"}, "", "", c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "Quav.Risk-HH module version 1.1b\n");
  }
}

TEST_F(DriverTest, ControlFileProblemsTouchNoDatabase) {
  auto r = qt::run_program(kExe, {(dir_.work() / "missing.txt").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR! Could not open control file.\n");

  r = qt::run_program(kExe, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Usage: hh_risk <control file>")) << r.err;

  const std::string db = qt::unique_db_name("hh_long");
  r = run("inhalation=true\nrisk database micro=" + db + "\nnote=" + std::string(200, 'x') + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "ERROR! Control file line 3 ")) << r.err;
  EXPECT_FALSE(qt::database_exists(admin_, db));
}

TEST_F(DriverTest, NeitherRunSwitchedOnWritesNothingAndSaysSo) {
  qt::ScratchDb chem("hh_chem");
  const std::string db = qt::unique_db_name("hh_none");
  const std::string idle = "No run is switched on at the end of the control file: ";
  const std::string tail = ". A run is switched on only by the value true, in any letter case "
                           "and with nothing around it. Nothing was computed and no database was "
                           "replaced.\n";
  const std::string connected = "Connection to chemical properties database succeeded.\n";
  const struct {
    std::string control;
    std::string message;
  } cases[] = {
      // "yes" and "true" with a blank after it are off.
      {"ingestion=yes\ninhalation=true \nrisk database micro=" + db +
           "\nchemical properties database=" + chem.name() + "\n",
       connected + idle + "the last \"ingestion\" line is line 1 \"ingestion=yes\", and the last "
                          "\"inhalation\" line is line 2 \"inhalation=true \"" + tail},
      // The last of a run's lines decides; the results line read while it was on is kept.
      {"# a study\nInhalation=TRUE\nrisk database micro=" + db + "\ninhalation=false\n",
       "The risk inhalation database " + db + " is left as it was: a later line of the control "
       "file switches the inhalation run off.\n" + idle + "no \"ingestion\" line, and the last "
       "\"inhalation\" line is line 4 \"inhalation=false\"" + tail},
      {"chemical properties database=" + chem.name() + "\n",
       connected + idle + "no \"ingestion\" line, and no \"inhalation\" line" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const auto r = run(c.control);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(qt::database_exists(admin_, db));
  }
}

TEST_F(DriverTest, CreatesTheRiskInhalationDatabaseAndCopiesTheControlFile) {
  const std::string db = qt::unique_db_name("hh_rinh");
  qt::DropOnExit drop({db});
  // CR LF line ends, a skipped comment, blanks kept, a key the program does not use, "=" in a value.
  std::string study = study_lines(false, true);
  for (std::size_t at = study.find('\n'); at != std::string::npos; at = study.find('\n', at + 2)) {
    study.insert(at, "\r");
  }
  const std::string control = "# hh risk study\r\nInhalation=TRUE\r\nrisk database micro=" + db +
                              "\r\n odd key = a=b \r\nx\r\n" + study;
  // Linux allows "\" in a file name, which shows the conversion of a Windows-style path.
  const auto r = run(control, "C:\\runs\\hh.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Connection to input inhalation database succeeded.\n")) << r.err;

  mysqlpp::Connection out(true);
  qt::connect(out, db);
  const std::vector<std::vector<std::string>> expected_control = {
      {"Control File", "C:/runs/hh.txt"},
      {"Inhalation", "TRUE"},
      {"risk database micro", db},
      {" odd key ", " a=b "},
      {"chemical properties database", chem_->name()},
      {"micro database", micro_->name()},
      {"micro model", "pondrel"},
      {"model name", "pondrel"},  // the run's own row
  };
  // Rows in insertion order; the table has no other order column, so compare as a set keyed by
  // control_info and check the count.
  const auto rows = qt::query_rows(out, "select control_info, control_value from control");
  ASSERT_EQ(rows.size(), expected_control.size());
  for (const auto& row : expected_control) {
    EXPECT_EQ(qt::query_value(out, "select control_value from control where control_info = '" +
                                       row[0] + "'"),
              row[1]);
  }
  // Named as README.md names them: a server that tells names apart lists them so.
  for (const char* table : {"OutputUnits", "Races", "chemicals", "control", "times"}) {
    EXPECT_EQ(qt::query_value(out, std::string("select count(*) from information_schema.tables "
                                               "where table_schema = database() and "
                                               "table_name = '") + table + "'"),
              "1")
        << table;
  }
  EXPECT_EQ(qt::query_rows(out, "select recnum from times where endtime >= begtime"),
            (std::vector<std::vector<std::string>>{{"1"}}));
  EXPECT_EQ(qt::query_value(out, "select count(*) from times"), "1");
}

TEST_F(DriverTest, CreatesTheRiskIngestionDatabaseWithItsTenTables) {
  const std::string db = qt::unique_db_name("hh_ring");
  qt::DropOnExit drop({db});
  // The results line first, the input line after it: the order that always works.
  const auto r = run("ingestion=true\nrisk database cohort=" + db + "\n" + study_lines(true, false));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Connection to input ingestion database succeeded.")) << r.err;
  mysqlpp::Connection out(true);
  qt::connect(out, db);
  for (const char* table : {"times", "control", "cancer_risk", "noncancer_risk", "chemicals",
                            "cohort", "pathway", "cohortpath", "MonteCarlo", "MOE"}) {
    EXPECT_EQ(qt::query_value(out, "select count(*) from information_schema.tables where "
                                   "table_schema = '" + db + "' and table_name = '" + table + "'"),
              "1")
        << table;
  }
  EXPECT_EQ(qt::query_value(out, "select count(*) from times where recnum = 1"), "1");
  // The file's path and its seven lines.
  EXPECT_EQ(qt::query_value(out, "select count(*) from control"), "8");
}

TEST_F(DriverTest, AnExistingResultsDatabaseIsKeptUnlessOverwriteIsAsked) {
  qt::ScratchDb existing("hh_exist");
  qt::exec_script(existing.conn(), "create table precious (v int);\ninsert into precious values (7);");
  struct Case {
    std::string name;  // how the control file names the existing database
    std::string overwrite_lines;
    bool replaced;
  };
  std::string upper = existing.name();
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const Case cases[] = {
      {existing.name(), "", false},
      {existing.name(), "overwrite output database=yes\n", false},
      // The server takes names without regard to case: the upper-case name is the same database.
      {upper, "", false},
      // Any letter case of "true". (A second line of the key, one saying false, is refused as a
      // key given twice: ALineTheControlTableWouldRefuse... below.)
      {existing.name(), "overwrite output database=TRUE\n", true},
  };
  for (const auto& c : cases) {
    const auto r = run(c.overwrite_lines + "inhalation=true\nrisk database micro=" + c.name + "\n" +
                       study_lines(false, true));
    EXPECT_EQ(r.status, c.replaced ? 0 : 1) << r.err;
    const bool refused = contains(r.err, "Database Already exists!!!\n");
    EXPECT_EQ(refused, !c.replaced) << r.err;
    const bool kept = qt::query_value(admin_, "select count(*) from information_schema.tables "
                                              "where table_schema = '" + existing.name() +
                                                  "' and table_name = 'precious'") == "1";
    EXPECT_EQ(kept, !c.replaced) << c.name << " " << c.overwrite_lines;
  }
  mysqlpp::Connection out(true);
  qt::connect(out, existing.name());
  EXPECT_EQ(qt::query_value(out, "select count(*) from times where endtime >= begtime"), "1");
}

TEST_F(DriverTest, AResultsDatabaseNeverReplacesADatabaseTheFileAlsoNames) {
  qt::ScratchDb micro("hh_same");
  qt::exec_script_file(micro.conn(), kFixtures + "/micro_units.sql");
  const auto r = run("overwrite output database=true\ninhalation=true\nmicro database=" +
                     micro.name() + "\nrisk database micro=" + micro.name() + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Error opening output risk inhalation database: " + micro.name() +
                                  " is also named for another database in the control file"))
      << r.err;
  EXPECT_EQ(qt::query_value(micro.conn(), "select units from OutputUnits"), "ug/m3");
}

TEST_F(DriverTest, AResultsDatabaseNeverReplacesADatabaseNamedUnderAnyKeyEndingInDatabase) {
  // A population database that the file names for hh_metrics, under a key hh_risk only carries:
  // named as either results database, it is refused before anything is dropped, with every table
  // as it was, under any key that ends in "database" as the control table compares keys.
  qt::ScratchDb population("hh_pop");
  qt::exec_script(population.conn(),
                  "create table TotPop (HSectID int, PopCnt int);\n"
                  "insert into TotPop values (4001, 120), (4002, 80);\n"
                  "create table Ages (age int);\ninsert into Ages values (1), (2);");
  const auto before = qt::table_checksums(admin_, population.name());
  const std::string other = qt::unique_db_name("hh_pop_other");
  struct Case {
    std::string what;
    std::string lines;  // %: the population database
    bool refused;
  };
  const Case cases[] = {
      {"as hh_metrics names it", "inhalation=true\nombrel pop database=%\nrisk database micro=%\n",
       true},
      {"in another letter case, with blanks after the key",
       "inhalation=true\nrisk database micro=%\nOmbrel Pop DATABASE  =%\n", true},
      {"under a key neither program reads",
       "inhalation=true\narchive database=%\nrisk database micro=%\n", true},
      {"as the ingestion results",
       "ingestion=true\nombrel pop database=%\nrisk database cohort=%\n", true},
      // The key names another database: the run replaces its results.
      {"another database", "inhalation=true\nombrel pop database=" + other +
                               "\nrisk database micro=%\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lines = c.lines;
    for (std::size_t at = lines.find('%'); at != std::string::npos; at = lines.find('%', at)) {
      lines.replace(at, 1, population.name());
    }
    const bool ingestion = contains(lines, "ingestion=true");
    const auto r = run("overwrite output database=true\n" + lines +
                       study_lines(ingestion, !ingestion));
    if (!c.refused) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Error opening output risk " +
                                    std::string(ingestion ? "ingestion" : "inhalation") +
                                    " database: " + population.name() +
                                    " is also named for another database in the control file\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, population.name()), before);
  }
}

TEST_F(DriverTest, ResultsDatabasesNeverReplaceWhatTheRunOrTheServerNeeds) {
  // A database with a precious table, named by the cases below as the one the run reads.
  qt::ScratchDb kept("hh_keep");
  qt::exec_script(kept.conn(), "create table precious (v int);\ninsert into precious values (7);");
  // A name with a letter outside ASCII: the server folds "Ä" to "ä" as it folds "A" to "a".
  const std::string suffix = qt::unique_db_name("");
  const std::string chem = "hh_chem\xC3\xA4" + suffix;   // hh_chemä...
  const std::string chem_upper = "HH_CHEM\xC3\x84" + suffix;  // HH_CHEMÄ...
  qt::exec_script(admin_, "create database `" + chem + "`;\ncreate table `" + chem +
                              "`.HHBenchmark (CAS varchar(20));");
  qt::DropOnExit drop_chem({chem});
  const std::string head = "overwrite output database=true\n";

  struct Case {
    std::string what;
    std::string control;
    std::string message;
    std::string file_name = "control.txt";
  };
  std::vector<Case> cases = {
      {"the residency period database, ingestion",
       head + "ingestion=true\nED database=" + kept.name() + "\nrisk database cohort=" +
           kept.name() + "\n",
       "Error opening output risk ingestion database: " + kept.name() +
           " is also named for another database in the control file"},
      // The run finds the key in `control` as the server compares it: any case, trailing blanks.
      {"the residency period database, inhalation, named later",
       head + "inhalation=true\nrisk database micro=" + kept.name() + "\ned DATABASE  =" +
           kept.name() + "\n",
       "Error opening output risk inhalation database: " + kept.name() +
           " is also named for another database in the control file"},
      {"the residency period database under a key the server takes for \"ED database\"",
       head + "inhalation=true\nrisk database micro=" + kept.name() + "\nED databas\xC3\x89=" +
           kept.name() + "\n",
       "Error opening output risk inhalation database: " + kept.name() +
           " is also named for another database in the control file"},
      {"an input database named with letters the server folds",
       head + "inhalation=true\nchemical properties database=" + chem +
           "\nrisk database micro=" + chem_upper + "\n",
       "Error opening output risk inhalation database: " + chem_upper +
           " is also named for another database in the control file"},
      {"a path longer than the control table holds",
       head + "inhalation=true\nrisk database micro=" + kept.name() + "\n",
       "ERROR! The control file's path is longer than 190 characters",
       std::string(187, 'c') + ".txt"},
  };
  for (const char* schema : {"mysql", "SYS", "information_schema", "Performance_Schema"}) {
    cases.push_back({std::string("the server's ") + schema,
                     head + "inhalation=true\nrisk database micro=" + schema + "\n",
                     std::string("Error opening output risk inhalation database: ") + schema +
                         " is a system database of the server"});
  }
  cases.push_back({"the server's mysql as the ingestion results",
                   head + "ingestion=true\nrisk database cohort=MySQL\n",
                   "Error opening output risk ingestion database: MySQL is a system database of "
                   "the server"});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run(c.control, c.file_name);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(qt::query_value(admin_, "select v from `" + kept.name() + "`.precious"), "7");
    EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                      "table_schema = '" + chem + "' and table_name = "
                                      "'HHBenchmark'"),
              "1");
    EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                      "(table_schema, table_name) in (('mysql', 'global_priv'), "
                                      "('sys', 'sys_config'))"),
              "2");
  }
  // At 190 characters the path fits and the run goes on to replace the database it was told to.
  const auto r = run(head + "inhalation=true\nrisk database micro=" + kept.name() + "\n" +
                         study_lines(false, true),
                     std::string(186, 'c') + ".txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                    "table_schema = '" + kept.name() + "' and table_name = "
                                    "'precious'"),
            "0");
}

TEST_F(DriverTest, ARefusalOfTheSecondResultsDatabaseLeavesTheFirstAsItWas) {
  // An ingestion run and an inhalation run in one file, the ingestion database first. Whatever
  // refuses the inhalation database, the ingestion database's earlier results stay: every results
  // database is claimed, and every table of those replaced is locked, before any is dropped.
  qt::ScratchDb ingestion("hh_ring_kept");
  qt::ScratchDb inhalation("hh_rinh_kept");
  qt::exec_script(ingestion.conn(), "create table cancer_risk (recnum int not null, risk_value "
                                    "float, primary key (recnum));\n"
                                    "insert into cancer_risk values (1, 0.5), (2, 0.25), (3, 2);");
  qt::exec_script(inhalation.conn(), "create table cancer_risk (recnum int not null, primary key "
                                     "(recnum));\ninsert into cancer_risk values (1), (2);");
  const std::string fresh = qt::unique_db_name("hh_ring_new");
  qt::DropOnExit drop({fresh});
  struct Case {
    std::string what;
    std::string cohort;      // the risk ingestion database
    bool overwrite;
    std::string chem;        // the chemical properties database; empty: the study's
    std::string message;     // the refusal
    bool names_kept = true;  // followed by the line that names the ingestion database as kept
  };
  const std::string open_error = "Error opening output risk inhalation database: ";
  const Case cases[] = {
      // Named as far as its lock tells, with its connection (below).
      {"another session holds the lock of the inhalation database's name", ingestion.name(), true,
       "",
       open_error + inhalation.name() + " is locked by server connection @ (as a Verdance run "
                                        "locks its output database); it is not replaced.\n"},
      {"the inhalation database's name is the chemical properties database's too",
       ingestion.name(), true, inhalation.name(),
       open_error + inhalation.name() + " is also named for another database in the control "
                                        "file\n"},
      // The run waits a second for the table a user reads, in the one statement that drops the
      // tables of both databases.
      {"a user reads the inhalation database's last results", ingestion.name(), true, "",
       "Error replacing the results databases; none of them was dropped. Lock wait timeout "
       "exceeded; try restarting transaction (the statement that waited: drop table if exists `" +
           ingestion.name() + "`.`cancer_risk`, `" + inhalation.name() + "`.`cancer_risk`)\n",
       false},
      // The ingestion database is new; it is not made either.
      {"the inhalation database exists, without overwrite", fresh, false, "",
       "Database Already exists!!!\n"},
  };
  mysqlpp::Connection other_run(true), reader(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message = c.message;
    if (c.what == cases[0].what) {
      qt::connect(other_run);
      ASSERT_TRUE(claim_output_database(other_run, inhalation.name()));
      message.replace(message.find('@'), 1, qt::query_value(other_run, "select connection_id()"));
    }
    if (c.what == cases[2].what) {
      qt::connect(reader, inhalation.name());
      qt::query_rows(reader, "start transaction");
      qt::query_rows(reader, "select * from cancer_risk");
    }
    dir_.write("control.txt", std::string(c.overwrite ? "overwrite output database=true\n" : "") +
                                  "ingestion=true\nrisk database cohort=" + c.cohort +
                                  "\ninhalation=true\nrisk database micro=" + inhalation.name() +
                                  "\n" + study_lines(true, true, c.chem));
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "",
                                   qt::lock_wait_env((dir_.work() / "short_wait").string(), 1));
    if (other_run.connected()) other_run.disconnect();
    if (reader.connected()) reader.disconnect();
    EXPECT_EQ(r.status, 1);
    const std::string kept =
        c.names_kept ? "The risk ingestion database " + c.cohort + " is left as it was.\n" : "";
    EXPECT_TRUE(contains(r.err, message + kept)) << r.err;
    EXPECT_EQ(qt::query_value(admin_, "select group_concat(risk_value order by recnum) from `" +
                                          ingestion.name() + "`.cancer_risk"),
              "0.5,0.25,2");
    EXPECT_EQ(qt::query_value(admin_, "select count(*) from `" + inhalation.name() +
                                          "`.cancer_risk"),
              "2");
    EXPECT_FALSE(qt::database_exists(admin_, fresh));
  }
}

TEST_F(DriverTest, OnlyTheResultsLinesOfARunThatIsSwitchedOnNameItsDatabases) {
  // A results database line names its database only while its run is on; a line whose key ends in
  // "database" names one whatever the switches, as the control table will hold it.
  struct Case {
    std::string what;
    std::string lines;  // before "risk database micro=<name>", which also the lines name as %
    bool refused;
  };
  const Case cases[] = {
      {"the ingestion run switched off", "ingestion=false\nrisk database cohort=%\n", false},
      {"the ingestion run switched off after the line",
       "ingestion=true\nrisk database cohort=%\ningestion=false\n", true},
      {"the ingestion run never switched on", "cohort database=%\n", true},
      {"the inhalation run switched on only after the line",
       "micro database=%\ninhalation=true\n", true},
      {"the ingestion run switched on", "ingestion=true\nrisk database cohort=%\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string db = qt::unique_db_name("hh_sw");
    qt::DropOnExit drop({db});
    std::string lines = c.lines;
    lines.replace(lines.find('%'), 1, db);
    if (!contains(lines, "inhalation=true")) lines += "inhalation=true\n";
    const bool names_input = contains(lines, "micro database");
    const auto r = run(lines + "risk database micro=" + db + "\n" +
                       (names_input ? study_lines(false, false) + "micro model=pondrel\n"
                                    : study_lines(false, true)));
    // Refused at whichever of the two lines comes first.
    EXPECT_EQ(contains(r.err, db + " is also named for another database in the control file\n"),
              c.refused)
        << r.err;
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(qt::query_value(admin_, "select control_value from `" + db +
                                            "`.control where control_info = 'risk database micro'"),
                db);
    }
  }
}

TEST_F(DriverTest, AFileInAResultsDatabasesDirectoryKeepsNoRunFromReplacingIt) {
  // A file the server did not make in the directory of each results database (a user's export
  // written there by a bare name) keeps the server from removing it once its tables are dropped:
  // the run goes on in the emptied database, says so, and completes; so does every later run.
  const std::string cohort = qt::unique_db_name("hh_file_ing");
  const std::string micro = qt::unique_db_name("hh_file_inh");
  qt::DropOnExit drop({cohort, micro});
  const std::string control = "overwrite output database=true\ningestion=true\nrisk database "
                              "cohort=" + cohort + "\ninhalation=true\nrisk database micro=" +
                              micro + "\n" + study_lines(true, true);
  ASSERT_EQ(run(control).status, 0);
  const std::string datadir = qt::query_value(admin_, "select @@datadir");
  std::vector<std::filesystem::path> exports;
  for (const std::string& db : {cohort, micro}) {
    exports.push_back(std::filesystem::path(datadir) / db / "risks.txt");
    std::ofstream(exports.back()) << "1\t0.5\n";
  }
  struct Remove {
    std::vector<std::filesystem::path>& files;
    ~Remove() {
      for (const auto& file : files) std::filesystem::remove(file);
    }
  } remove{exports};
  for (int later = 0; later < 2; ++later) {
    SCOPED_TRACE(later);
    const auto r = run(control);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& [run, db] : {std::pair<std::string, std::string>{"ingestion", cohort},
                                  {"inhalation", micro}}) {
      EXPECT_EQ(qt::occurrences(r.err, "Warning: the risk " + run + " database " + db +
                                           " was emptied, but its directory on the database "
                                           "server's host holds files the server did not make"),
                1u)
          << r.err;
      // Complete: its end time stamped, its control table that of this run alone.
      EXPECT_EQ(qt::query_value(admin_, "select count(*) from `" + db +
                                            "`.times where endtime is not null"),
                "1");
      EXPECT_EQ(qt::query_value(admin_, "select count(*) from `" + db +
                                            "`.control where control_info = 'Control File'"),
                "1");
    }
    EXPECT_NE(qt::query_value(admin_, "select count(*) from `" + cohort + "`.cancer_risk"), "0");
    // The study's chemicals have no inhalation benchmarks: its reference tables show the run.
    EXPECT_NE(qt::query_value(admin_, "select count(*) from `" + micro + "`.counties"), "0");
  }
}

TEST_F(DriverTest, OnlyTheResultsDatabasesOfRunsSwitchedOnAtTheEndAreReplaced) {
  // Results of earlier runs, with rows. A results line read while its run was on claims the
  // database; a later line that switches the run off leaves it as it was, said on the console.
  qt::ScratchDb ingestion("hh_ring_off");
  qt::ScratchDb inhalation("hh_rinh_off");
  qt::exec_script(ingestion.conn(), "create table cancer_risk (recnum int not null primary key, "
                                    "risk_value float);\ninsert into cancer_risk values (1, 0.5);");
  qt::exec_script(inhalation.conn(), "create table noncancer_risk (recnum int not null primary "
                                     "key);\ninsert into noncancer_risk values (1), (2);");
  const std::string off_inhalation = "The risk inhalation database " + inhalation.name() +
                                     " is left as it was: a later line of the control file "
                                     "switches the inhalation run off.\n";
  const std::string off_ingestion = "The risk ingestion database " + ingestion.name() +
                                    " is left as it was: a later line of the control file "
                                    "switches the ingestion run off.\n";
  const std::string head = "overwrite output database=true\n";
  const std::string cohort = "risk database cohort=" + ingestion.name() + "\n";
  const std::string micro = "risk database micro=" + inhalation.name() + "\n";
  struct Case {
    std::string what;
    std::string control;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"the only run switched off after its line",
       head + "inhalation=true\n" + micro + "inhalation=false\n", 0, off_inhalation},
      {"both switched off", head + "ingestion=true\n" + cohort + "inhalation=true\n" + micro +
                                "Ingestion=no\ninhalation=false\n",
       0, off_ingestion + off_inhalation},
      // With a run on, the file goes into `control`, which takes "inhalation" once.
      {"the inhalation run switched off, the ingestion run on",
       head + "ingestion=true\n" + cohort + "inhalation=true\n" + micro + "inhalation=false\n", 1,
       off_inhalation + "ERROR! Control file line 6 \"inhalation=false\" repeats the key of line "
                        "4 \"inhalation=true\": the control table holds each key once.\nThe risk "
                        "ingestion database " + ingestion.name() + " is left as it was.\n"},
      // A run switched on at the end without a results database of its own would fail copying
      // the control file: refused before the other run's database is replaced.
      {"the inhalation run switched on after its line, the ingestion run on",
       head + "ingestion=true\n" + cohort + micro + "inhalation=true\n", 1,
       "Inserting control file name into inhalation database failed. No \"risk database micro\" "
       "line was read while the inhalation run was switched on.\nThe risk ingestion database " +
           ingestion.name() + " is left as it was.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before_ingestion = qt::table_checksums(admin_, ingestion.name());
    const auto before_inhalation = qt::table_checksums(admin_, inhalation.name());
    const auto r = run(c.control);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, inhalation.name()), before_inhalation);
    EXPECT_EQ(qt::table_checksums(admin_, ingestion.name()), before_ingestion);
  }
}

TEST_F(DriverTest, AByteOrderMarkBeforeTheFirstLineIsNotData) {
  const std::string db = qt::unique_db_name("hh_bom");
  qt::DropOnExit drop({db});
  const auto r = run("\xEF\xBB\xBFinhalation=true\r\nrisk database micro=" + db + "\r\n" +
                     study_lines(false, true));
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(qt::database_exists(admin_, db)) << r.err;
  mysqlpp::Connection out(true);
  qt::connect(out, db);
  EXPECT_EQ(qt::query_value(out, "select control_value from control where control_info = "
                                 "'inhalation' and length(control_info) = 10"),
            "true");
}

TEST_F(DriverTest, EmptyResultsNameIsRefused) {
  const auto r = run("inhalation=true\nrisk database micro=\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Error opening output risk inhalation database: database name not "
                              "supplied\n"))
      << r.err;
}

TEST_F(DriverTest, DatabaseLinesCountOnlyAfterTheirRunIsSwitchedOn) {
  qt::ScratchDb micro("hh_order");
  qt::exec_script_file(micro.conn(), kFixtures + "/micro_units.sql");
  // The input line before the switch opens nothing; the results line before it creates nothing.
  const std::string db = qt::unique_db_name("hh_early");
  auto r = run("micro database=" + micro.name() + "\nrisk database micro=" + db +
               "\ninhalation=true\n");
  EXPECT_FALSE(contains(r.err, "Connection to input inhalation database succeeded.")) << r.err;
  EXPECT_FALSE(qt::database_exists(admin_, db));
  // Nothing made the results database, so copying the control file into it fails.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Inserting control file name into inhalation database failed. "))
      << r.err;

  // The last "inhalation" line read decides for the lines after it.
  r = run("inhalation=true\ninhalation=no\nmicro database=" + micro.name() + "\n");
  EXPECT_FALSE(contains(r.err, "Connection to input inhalation database succeeded.")) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(DriverTest, ALineTheControlTableWouldRefuseLeavesEveryResultsDatabaseAsItWas) {
  // Both results databases of an earlier run, with rows, replaced by a run with overwrite unless
  // a line of its control file is refused: each key goes into `control` once, as the server
  // compares keys there, beside the rows the run writes there itself.
  qt::ScratchDb ingestion("hh_ring_dup");
  qt::ScratchDb inhalation("hh_rinh_dup");
  qt::exec_script(ingestion.conn(), "create table cancer_risk (recnum int not null primary key, "
                                    "risk_value float);\ninsert into cancer_risk values (1, 0.5), "
                                    "(2, 0.25);");
  qt::exec_script(inhalation.conn(), "create table noncancer_risk (recnum int not null primary "
                                     "key);\ninsert into noncancer_risk values (1), (2), (3);\n"
                                     "create table sel_chemicals (chemical_num int);\n"
                                     "insert into sel_chemicals values (7);");
  const auto before_ingestion = qt::table_checksums(admin_, ingestion.name());
  const auto before_inhalation = qt::table_checksums(admin_, inhalation.name());
  const std::string both = "overwrite output database=true\ningestion=true\nrisk database cohort=" +
                           ingestion.name() + "\ninhalation=true\nrisk database micro=" +
                           inhalation.name() + "\n";
  const std::string once = ": the control table holds each key once.\n";
  const std::string own = "\" that the program writes into the control table itself.\n";
  struct Case {
    std::string lines;    // after the five of `both`
    std::string refused;  // after "ERROR! "
  };
  const Case cases[] = {
      {"micro model=ombrel\nmicro model=ombrel\n",
       "Control file line 7 \"micro model=ombrel\" repeats the key of line 6 \"micro "
       "model=ombrel\"" + once},
      {"micro model=ombrel\nMicro Model =ombrel\n",
       "Control file line 7 \"Micro Model =ombrel\" repeats the key of line 6 \"micro "
       "model=ombrel\"" + once},
      {"# a comment\nControl File=abc\n",
       "Control file line 7 \"Control File=abc\" has the key of the row \"Control File" + own},
      {"model name=ombrel\n",
       "Control file line 6 \"model name=ombrel\" has the key of the row \"model name" + own},
      {"overwrite output database=true\n",
       "Control file line 6 \"overwrite output database=true\" repeats the key of line 1 "
       "\"overwrite output database=true\"" + once},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto r = run(both + c.lines);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "ERROR! " + c.refused + "The risk ingestion database " +
                                    ingestion.name() + " is left as it was.\nThe risk "
                                    "inhalation database " + inhalation.name() +
                                    " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, ingestion.name()), before_ingestion);
    EXPECT_EQ(qt::table_checksums(admin_, inhalation.name()), before_inhalation);
  }
  // Without the inhalation run "model name" is a key like any other.
  const auto r = run("overwrite output database=true\ningestion=true\nrisk database cohort=" +
                     ingestion.name() + "\nmodel name=x\n" + study_lines(true, false));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qt::query_value(admin_, "select control_value from `" + ingestion.name() +
                                        "`.control where control_info = 'model name'"),
            "x");
}

TEST_F(DriverTest, ATextTheControlTableCannotHoldLeavesEveryResultsDatabaseAsItWas) {
  // The results databases that a run makes take the server's default character set; a key or
  // value of the control file that it cannot hold, or that is not valid UTF-8 (the programs'
  // connection), would fail its `control` row after both databases were replaced.
  qt::ScratchDb ingestion("hh_ring_cs");
  qt::ScratchDb inhalation("hh_rinh_cs");
  qt::exec_script(ingestion.conn(), "create table cancer_risk (recnum int not null primary key);\n"
                                    "insert into cancer_risk values (1), (2);");
  qt::exec_script(inhalation.conn(), "create table noncancer_risk (recnum int not null primary "
                                     "key);\ninsert into noncancer_risk values (1), (2), (3);");
  const std::string both = "overwrite output database=true\ningestion=true\nrisk database cohort=" +
                           ingestion.name() + "\ninhalation=true\nrisk database micro=" +
                           inhalation.name() + "\n";
  const std::string zhong = "\xE4\xB8\xAD";
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string key1 = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";  // two Cyrillic keys
  const std::string key2 = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB";
  const auto cannot_hold = [](const std::string& line, const char* charset) {
    return "ERROR! Control file line 6 \"" + line + "\" has a value with a character that the "
           "control table's character set, " + std::string(charset) + ", cannot hold.\n";
  };
  struct Case {
    const char* charset;  // the server's default for the run's sessions
    std::string lines;    // after the five of `both`
    std::string refused;  // empty: the databases are replaced
  };
  const Case cases[] = {
      {"latin1", "x=" + zhong + "\n", cannot_hold("x=" + zhong, "latin1")},
      {"latin1", "x=" + emoji + "\n", cannot_hold("x=" + emoji, "latin1")},
      {"latin1", "x=\xFF\n",
       "ERROR! Control file line 6 \"x=\xFF\" has a value that is not valid utf8mb4 text, the "
       "character set the program sends it in.\n"},
      {"latin1", key1 + "=1\n" + key2 + "=2\n",
       "ERROR! Control file line 6 \"" + key1 + "=1\" has a key with a character that the "
       "control table's character set, latin1, cannot hold.\n"},
      {"utf8mb3", "x=" + emoji + "\n", cannot_hold("x=" + emoji, "utf8mb3")},
      {"utf8mb4", "x=" + zhong + "\n" + key1 + "=1\n" + key2 + "=2\ny=" + emoji + "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.lines);
    const auto before_ingestion = qt::table_checksums(admin_, ingestion.name());
    const auto before_inhalation = qt::table_checksums(admin_, inhalation.name());
    qt::SessionOptions charset(std::string("set session character_set_server = ") + c.charset);
    dir_.write("control.txt", both + c.lines + study_lines(true, true));
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", charset.env());
    if (c.refused.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(qt::query_value(admin_, "select group_concat(control_value order by "
                                        "control_value) from `" + inhalation.name() +
                                            "`.control where control_info in ('x', 'y')"),
                zhong + "," + emoji);
      continue;
    }
    EXPECT_TRUE(contains(r.err, c.refused + "The risk ingestion database " + ingestion.name() +
                                    " is left as it was.\nThe risk inhalation database " +
                                    inhalation.name() + " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(qt::table_checksums(admin_, ingestion.name()), before_ingestion);
    EXPECT_EQ(qt::table_checksums(admin_, inhalation.name()), before_inhalation);
  }
}

TEST_F(DriverTest, ARunTheUsersConnectionsCannotServeReplacesNoResultsDatabase) {
  // Both runs hold, at once, the program's five connections, and then the ingestion run the
  // residency period database or the inhalation run the two loads of its risk rows: eight.
  const std::string ingestion = qt::unique_db_name("hh_cing");
  const std::string inhalation = qt::unique_db_name("hh_cinh");
  qt::DropOnExit drop({ingestion, inhalation});
  dir_.write("control.txt", "overwrite output database=true\ningestion=true\nrisk database "
                            "cohort=" + ingestion + "\ninhalation=true\nrisk database micro=" +
                            inhalation + "\n" + study_lines(true, true));
  auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto before_ingestion = qt::table_checksums(admin_, ingestion);
  const auto before_inhalation = qt::table_checksums(admin_, inhalation);
  const qt::ScratchUser user("hh_conn");
  qt::exec_script(admin_, "grant all privileges on *.* to " + user.account() +
                              " with max_user_connections 7");
  r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", user.login());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "ERROR! The run needs 8 connections to the server at once, and the "
                              "server refused the 8th: User '" + user.name() + "' has exceeded "
                              "the 'max_user_connections' resource (current value: 7).\nThe risk "
                              "ingestion database " + ingestion + " is left as it was.\nThe risk "
                              "inhalation database " + inhalation + " is left as it was.\n"))
      << r.err;
  EXPECT_EQ(qt::table_checksums(admin_, ingestion), before_ingestion);
  EXPECT_EQ(qt::table_checksums(admin_, inhalation), before_inhalation);
  // As many as the runs hold: no step connects beyond them.
  qt::exec_script(admin_, "grant usage on *.* to " + user.account() +
                              " with max_user_connections 8");
  r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", user.login());
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(DriverTest, MicroDatabaseMustStateExposuresInMicrogramsPerCubicMetre) {
  struct Case {
    const char* rows;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {"insert into OutputUnits values ('AvgExp','UG/M3');", ""},
      {"insert into OutputUnits values ('AvgExp','mg/m3');",
       "Incorrect units for AvgExp value. Units are specified as mg/m3 but need to be ug/m3. Module "
       "failed.\n"},
      {"insert into OutputUnits values ('Other','ug/m3');",
       "AvgExp units not found in OutputUnits table. Module failed.\n"},
      // Two rows under the same Output can only exist without the key.
      {"alter table OutputUnits drop primary key;\ninsert into OutputUnits values "
       "('AvgExp','ug/m3'),('AvgExp','ug/m3');",
       "AvgExp units not found in OutputUnits table. Module failed.\n"},
  };
  for (const auto& c : cases) {
    qt::ScratchDb micro("hh_units");
    qt::exec_script(micro.conn(), std::string("create table OutputUnits (Output varchar(15) not "
                                              "null, Units varchar(30) not null, primary key "
                                              "(Output));\n") + c.rows);
    const auto r = run("inhalation=true\nmicro database=" + micro.name() + "\n");
    if (*c.message == '\0') {
      EXPECT_FALSE(contains(r.err, "Module failed")) << r.err;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
  }
}

TEST(SharedRoutines, ReadControlStringAndStampEndTime) {
  qt::ScratchDb db("hh_shared");
  create_times_and_control(db.conn());
  insert_control_row(db.conn(), "micro model", "ombrel");
  insert_control_row(db.conn(), "quote'key", "it's");
  mysqlpp::Query query = db.conn().query();
  std::string value = "unchanged";
  EXPECT_EQ(read_control_string(query, "MICRO MODEL", value), 0);
  EXPECT_EQ(value, "ombrel");
  EXPECT_EQ(read_control_string(query, "quote'key", value), 0);
  EXPECT_EQ(value, "it's");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(read_control_string(query, "absent", value), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to find value in control file for absent\n");
  EXPECT_EQ(value, "it's");

  EXPECT_EQ(qt::query_value(db.conn(), "select count(*) from times where endtime is null"), "1");
  EXPECT_EQ(stamp_end_time(db.conn()), 0);
  EXPECT_EQ(qt::query_value(db.conn(), "select count(*) from times where recnum = 1 and endtime "
                                       ">= begtime"),
            "1");
}

}  // namespace
}  // namespace quav
