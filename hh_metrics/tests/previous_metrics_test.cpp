// hh_metrics run a second time on the same risk metrics database, as a user does, with a control
// file or a study that the run refuses: a bad or missing option, a sort that cannot make its work
// file, an export file that is already there, a count of people below zero. Each is refused before
// the database is replaced, and every table of the first run's database is as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "control_table.h"
#include "db_support.h"
#include "run_lock.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;
// Lines of a control file, in order; a change with no value removes the line of its key.
using Lines = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The framework with stand-in drivers: the checks before the drop are the program's own.
const std::string kExe = HH_METRICS_TEST_DRIVERS_EXE;
const std::string kFixtures = HH_METRICS_FIXTURES;

class PreviousMetrics : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(results_.conn(), kFixtures + "/results_ombrel.sql");
    insert_control_row(results_.conn(), "micro database", micro_.name());
    qt::exec_script_file(micro_.conn(), kFixtures + "/micro_ombrel.sql");
    insert_control_row(results_.conn(), "ombrel pop database", pop_.name());
    qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
    qt::exec_script_file(pop_.conn(), kFixtures + "/ombrel_population.sql");
    // The residency percentile database of both kinds of less-than-lifetime metric.
    qt::exec_script_file(residency_.conn(), kFixtures + "/residency.sql");
    insert_control_row(results_.conn(), "ed database", residency_.name());
  }

  void TearDown() override {
    std::error_code ignored;
    for (const auto& file : files_) std::filesystem::remove_all(file, ignored);
  }

  // A new path for the export on the server's host, removed when the test ends.
  std::string export_file() {
    files_.push_back(std::string(std::getenv("MYSQL_HOME")) + "/files/" +
                     qt::unique_db_name("hhm_prev") + ".txt");
    return files_.back();
  }

  // The control file of an Ombrel run of the annual metrics alone, with `changes`: a key of the
  // file takes the new value (or its line goes), any other key is added at the end.
  Lines control(const Lines& changes) {
    Lines lines = {{"inhalation", "true"},
                   {"micro database", results_.name()},
                   {"risk metrics database", out_},
                   {"chemical properties database", chem_.name()},
                   {"sim desc file", export_file()},
                   {"micro model", "Ombrel"},
                   {"individual percentile", "mean"},
                   {"chemical aggregation_none", "true"},
                   {"chemical aggregation_organ", "true"},
                   {"chemical aggregation_woe", "true"},
                   {"chemical aggregation_all", "true"},
                   {"gender", "each"},
                   {"race", "all"},
                   {"individual res_percentile_lifetime", "false"},
                   {"rbf", "false"},
                   {"prd", "false"},
                   {"sci", "false"},
                   {"hbf", "false"},
                   {"phd", "false"},
                   {"analysis year", "each"},
                   {"multi aggregate only", "false"}};
    const char* ages[] = {"4", "17", "29", "49", "69"};
    for (int n = 1; n <= 5; ++n) lines.push_back({"max age " + std::to_string(n), ages[n - 1]});
    for (int n = 1; n <= 7; ++n) {
      lines.push_back({"cancer bin " + std::to_string(n), "1e-0" + std::to_string(8 - n)});
      lines.push_back({"noncancer bin " + std::to_string(n), std::to_string(n)});
    }
    for (const char* p : {"mean", "median", "75", "90", "95", "99"}) {
      lines.push_back({std::string("individual res_percentile_") + p, "false"});
    }
    for (const auto& [key, value] : changes) {
      const auto at = std::find_if(lines.begin(), lines.end(),
                                   [&](const auto& line) { return line.first == key; });
      if (at == lines.end()) {
        lines.push_back({key, value});
      } else if (value) {
        at->second = value;
      } else {
        lines.erase(at);
      }
    }
    return lines;
  }

  qt::ProgramRun run(const Lines& lines, const qt::EnvChanges& env = {}) {
    std::string text;
    for (const auto& [key, value] : lines) {
      if (value) text += key + "=" + *value + "\n";
    }
    dir_.write("control.txt", text);
    if (!run_limited_.empty()) {
      return qt::run_program("/bin/sh", {"-c", run_limited_ + kExe + " control.txt"},
                             dir_.work().string(), "", env);
    }
    return qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", env);
  }

  // Every table of the risk metrics database with its row count and checksum.
  Rows tables() { return qt::table_checksums(admin_, out_); }

  // Runs `lines` as the first run, whose tables the refused runs must leave as they are.
  Rows first_run(const Lines& lines) {
    const auto r = run(lines);
    EXPECT_EQ(r.status, 0) << r.err;
    const Rows made = tables();
    // The stand-in drivers ran.
    EXPECT_TRUE(std::any_of(made.begin(), made.end(),
                            [](const auto& table) { return table[0] == "driver_calls"; }));
    return made;
  }

  // Runs `lines`, which the run refuses with `message` (after the connection to the results
  // database) before anything of `previous` changes.
  void expect_refused(const Lines& lines, const std::string& message, const Rows& previous,
                      const qt::EnvChanges& env = {}) {
    const auto r = run(lines, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\n" + message + "\n");
    EXPECT_EQ(tables(), previous);
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb results_{"hhm_pres"};
  qt::ScratchDb chem_{"hhm_pchem"};
  qt::ScratchDb micro_{"hhm_pmic"};
  qt::ScratchDb pop_{"hhm_ppop"};
  qt::ScratchDb residency_{"hhm_pres_per"};
  std::string out_ = qt::unique_db_name("hhm_prev");
  qt::DropOnExit drop_out_{{out_}};
  std::vector<std::string> files_;
  std::string run_limited_;  // a shell's limits set before the program, when not empty
};

TEST_F(PreviousMetrics, ABadOrMissingOptionIsRefusedBeforeTheDatabaseIsReplaced) {
  const auto previous = first_run(control({}));
  const struct {
    Lines changes;
    std::string message;  // the set-up's own
  } cases[] = {
      {{{"cancer bin 1", "abc"}}, "Maximum value for bin #1 in control file is not a number: abc"},
      {{{"gender", "x"}}, "Invalid selection for gender, x"},
      // Found as the server finds keys in `control`: letter case and trailing blanks aside.
      {{{"gender", std::nullopt}, {"GENDER ", "x"}}, "Invalid selection for gender, x"},
      {{{"individual percentile", "150"}}, "Invalid selection for individual percentile, 150"},
      {{{"max age 1", "-5"}},
       "Maximum age for bin #1 (-5) must not be below the one before it (-1): the age bins must "
       "ascend from age 0 to 69."},
      {{{"sci", "true"}, {"stat_incidence_nyrs", "-3"}},
       "Invalid selection for stat_incidence_nyrs, -3: the cancer incidence needs at least 1 "
       "exposure year."},
      {{{"sci", "true"}}, "Failed to find value in control file for stat_incidence_nyrs"},
      {{{"analysis year", std::nullopt}}, "Failed to find value in control file for analysis year"},
      {{{"micro model", "ombrel "}}, "Micro model must be either ombrel or pondrel."},
      {{{"race", "two"}}, "RaceID not found for two from input database. "},
      {{{"individual res_percentile_90", "true"},
        {"individual starting age for agegroups", "Min"},
        {"ed database", "any"}},
       "Need to select to start aging at either minimum or median of age group. "},
      {{{"individual res_percentile_90", "true"},
        {"individual starting age for agegroups", "min"},
        {"ed database", ""}},
       "No file name specified for residency percentile database. "},
      // A text without a year would be year 0, of which the results hold no row.
      {{{"analysis year", "abc"}},
       "Invalid selection for analysis year, abc: give each, in lower case, for every year of the "
       "risk results, or a year."},
      {{{"analysis year", "EACH"}},
       "Invalid selection for analysis year, EACH: give each, in lower case, for every year of the "
       "risk results, or a year."},
      {{{"chemical aggregation_none", "false"},
        {"chemical aggregation_organ", "false"},
        {"chemical aggregation_woe", "false"},
        {"chemical aggregation_all", "false"}},
       "No metric can be produced: no chemical aggregation is switched on (\"chemical "
       "aggregation_none\", \"chemical aggregation_organ\", \"chemical aggregation_woe\" and "
       "\"chemical aggregation_all\" are all false)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expect_refused(control(c.changes), c.message, previous);
  }
}

TEST_F(PreviousMetrics, AnInputTheRunWouldReadIsCheckedBeforeTheDatabaseIsReplaced) {
  const auto previous = first_run(control({}));
  const std::string r = results_.name();
  const Lines population = {{"sci", "true"}, {"stat_incidence_nyrs", "1"}};
  const Lines residency = {{"individual res_percentile_75", "true"},
                           {"individual starting age for agegroups", "median"},
                           {"ed database", residency_.name()}};
  const struct {
    const char* what;
    qt::ScratchDb& db;
    std::string change;  // made before the run, taken back after it
    std::string undo;
    Lines lines;
    std::string message;  // set-up's own where set-up has one
  } cases[] = {
      {"a missing selection table", results_, "rename table sel_StudyAreas to gone",
       "rename table gone to sel_StudyAreas", {},
       "Error opening inhalation risk results database. The database " + r +
           " holds no table sel_StudyAreas."},
      {"no selected chemical", results_, "rename table sel_chemicals to gone;\n"
       "create table sel_chemicals like gone", "drop table sel_chemicals;\n"
       "rename table gone to sel_chemicals", {},
       "No selected chemicals found in risk results database."},
      {"no selected source type", results_, "rename table sel_SourceTypes to gone;\n"
       "create table sel_SourceTypes like gone", "drop table sel_SourceTypes;\n"
       "rename table gone to sel_SourceTypes", {},
       "No selected source types in risk database. No metric is made without a source type; the "
       "risk metrics database is not replaced."},
      {"a RaceID missing from Races", results_, "", "", {{"race", "7"}},
       "RaceID not found for 7 from input database. "},
      // residency.sql has no 75th percentile for ages 60 to 69.
      {"residency data", results_, "", "", residency,
       "Residency period data not found. res_period of " + residency_.name() +
           " has no row with percentile = '75' whose ages beg_age to end_age hold age 60, the "
           "start of age bin #4 of the cancer age bins."},
      {"an analysis year without rows", results_, "", "", {{"analysis year", "1998"}},
       "No metric can be produced: cancer_risk and noncancer_risk hold no row of the analysis "
       "year 1998; the risk metrics database is not replaced."},
      {"missing population tables", pop_, "rename table TotPop to gone",
       "rename table gone to TotPop", population,
       "Failure to open Ombrel population database. The database " + pop_.name() +
           " holds no table TotPop."},
      // The sectors numbered 1 and 2, as an exposure model's sector_num, where the results hold
      // 4001 and 4002.
      {"a population of other home sectors", pop_, "update TotPop set HSectID = HSectID - 4000",
       "update TotPop set HSectID = HSectID + 4000", population,
       "Failure to open Ombrel population database. TotPop of " + pop_.name() +
           " holds none of the 2 home sectors of the risk results (the hsect of cancer_risk and "
           "noncancer_risk, 4001 to 4002): its HSectID must number the home sectors as the risk "
           "results do."},
      {"a missing per_results", micro_, "rename table per_results to gone",
       "rename table gone to per_results", {},
       "Error opening microenvironmental database. The database " + micro_.name() +
           " holds no table per_results."},
      {"the results of a killed hh_risk run", results_, "update times set endtime = null",
       "update times set endtime = begtime", {},
       "Error opening inhalation risk results database. " + r +
           " is not the result of a finished hh_risk run: row 1 of its times table holds no end "
           "time, which hh_risk writes when its run is complete, so the run that made it was "
           "killed or failed and its results may lack rows. Run hh_risk to its end; the risk "
           "metrics database is not replaced."},
      {"a chemical properties database that does not exist", results_, "", "",
       {{"chemical properties database", "hhm_no_such_chemprops"}},
       "Error opening chemical properties database. Unknown database 'hhm_no_such_chemprops'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.change.empty()) qt::exec_script(c.db.conn(), c.change + ";");
    expect_refused(control(c.lines), c.message, previous);
    if (!c.undo.empty()) qt::exec_script(c.db.conn(), c.undo + ";");
  }
  // Taken back, the study runs again.
  EXPECT_EQ(run(control({})).status, 0);
}

TEST_F(PreviousMetrics, EveryReadTheRunDeclaresIsProbedAsItsUserBeforeTheDatabaseIsReplaced) {
  // Each read below passed every check before, and was missed only after the drop (or, for
  // sectors and woe_codes, not at all: the run ended 0 with unnamed sectors or groups).
  const auto previous = first_run(control({}));
  const std::string chem = chem_.name();
  const std::string results_head = "Error opening inhalation risk results database. ";
  const std::string chem_head = "Error opening chemical properties database. ";
  qt::ScratchUser user("hhm_reader");
  const std::string account = user.name() + "@localhost";
  const std::string lacks = ": it lacks the SELECT privilege there.";
  // The user may read every input but the chemical properties database's tables, which each case
  // grants itself, and may make the risk metrics database and its export.
  for (const qt::ScratchDb* db : {&results_, &micro_, &pop_, &residency_}) {
    qt::query_rows(admin_, "grant select on `" + db->name() + "`.* to " + user.account());
  }
  qt::query_rows(admin_, "grant file on *.* to " + user.account());
  qt::query_rows(admin_, "grant all on `" + out_ + "`.* to " + user.account());
  for (const char* table : {"hheffects", "woe_codes", "organ_codes"}) {
    qt::query_rows(admin_, "grant select on `" + chem + "`.`" + table + "` to " + user.account());
  }
  struct Case {
    std::string what;
    qt::ScratchDb& db;
    std::string change;  // made before the run, taken back after it
    std::string undo;
    bool as_user;  // run as `user`, whom `change` grants HHBenchmark as it grants it
    std::string message;
  };
  // A table of `db` renamed away for the run, which the opener of `db` (`head`) names.
  const auto missing = [&](qt::ScratchDb& db, const std::string& head, const std::string& table) {
    return Case{table + " missing", db, "rename table " + table + " to gone",
                "rename table gone to " + table, false,
                head + "The database " + db.name() + " holds no table " + table + "."};
  };
  const Case cases[] = {
      missing(chem_, chem_head, "HHBenchmark"),
      missing(chem_, chem_head, "hheffects"),
      missing(chem_, chem_head, "woe_codes"),
      {"no SELECT on HHBenchmark", chem_, "", "", true,
       chem_head + "User " + account + " may not read the table HHBenchmark of " + chem + lacks},
      {"SELECT on some columns of HHBenchmark", chem_,
       "grant select (CAS, ChemName) on `" + chem + "`.HHBenchmark to " + user.account(),
       "revoke select (CAS, ChemName) on `" + chem + "`.HHBenchmark from " + user.account(), true,
       chem_head + "User " + account + " may not read the columns ChemURF, WOE_Inh and ChemRFC "
                   "of the table HHBenchmark of " + chem + lacks},
      missing(results_, results_head, "chemicals"),
      missing(results_, results_head, "SourceTypes"),
      missing(results_, results_head, "Facilities"),
      missing(results_, results_head, "sectors"),
      {"a column of per_results missing", micro_, "alter table per_results drop column age",
       "alter table per_results add column age smallint", false,
       "Error opening microenvironmental database. The table per_results of " + micro_.name() +
           " holds no column age."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.change.empty()) qt::exec_script(c.db.conn(), c.change + ";");
    expect_refused(control({}), c.message, previous, c.as_user ? user.login() : qt::EnvChanges{});
    if (!c.undo.empty()) qt::exec_script(c.db.conn(), c.undo + ";");
  }
  // Granted the whole of HHBenchmark, the user runs the study; so does the test's user.
  qt::query_rows(admin_, "grant select on `" + chem + "`.HHBenchmark to " + user.account());
  EXPECT_EQ(run(control({}), user.login()).status, 0);
  EXPECT_EQ(run(control({})).status, 0);
}

TEST_F(PreviousMetrics, PeopleNoMetricHoldsAreNamedAndTheRunGoesOn) {
  // Persons whose gender is neither M nor F, letter case included, are in no metric of a gender;
  // with the genders summed, in every metric.
  qt::exec_script(micro_.conn(), "update per_results set gender = 'X' where person = 103;\n"
                                 "update per_results set gender = 'm' where person = 104;");
  const std::string genders =
      "Warning: 2 of 4 persons in per_results of " + micro_.name() +
      " are left out of the metrics of each gender: their gender is neither M nor F, letter case "
      "included ('X' 1 person, 'm' 1 person).";
  // Sector 4002 holds no people in TotPop: the population metrics find no one there.
  qt::exec_script(pop_.conn(), "delete from TotPop where HSectID = 4002;");
  const std::string sectors =
      "Warning: 1 of the 2 home sectors of the risk results has no rows in TotPop of " +
      pop_.name() + " (4002), so the population metrics find no people there.";
  const struct {
    Lines changes;
    std::string warnings;
  } cases[] = {
      {{}, genders + "\n"},
      {{{"gender", "all"}}, ""},
      {{{"sci", "true"}, {"stat_incidence_nyrs", "1"}}, genders + "\n" + sectors + "\n"},
  };
  for (const auto& c : cases) {
    const auto r = run(control(c.changes));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string head = "Connection to inhalation risk results database succeeded.\n";
    EXPECT_EQ(r.err.substr(0, head.size() + c.warnings.size()), head + c.warnings);
  }
}

TEST_F(PreviousMetrics, ASortThatCannotUseItsWorkFileOrBufferIsRefusedBeforeTheDatabaseIsReplaced) {
  const auto previous = first_run(control({}));
  const Lines sorted = {{"individual res_percentile_lifetime", "true"}, {"sci", "true"},
                        {"stat_incidence_nyrs", "1"}};
  expect_refused(control(sorted),
                 "Error sorting the rows of lcr and sci: cannot make a sorting work file in "
                 "/nonexistent/hhm: No such file or directory. The sort's work files go to the "
                 "directory TMPDIR names (/tmp when it is not set).",
                 previous, {{"TMPDIR", "/nonexistent/hhm"}});
  expect_refused(control(sorted),
                 "Error sorting the rows of lcr and sci: HH_METRICS_SORT_BUFFER=8MB is not a size "
                 "of the sort buffer: give a whole number of bytes from 1, or of kibibytes, "
                 "mebibytes or gibibytes with K, M or G after it (for example 64M). The sort's "
                 "work files go to the directory TMPDIR names (/tmp when it is not set).",
                 previous, {{"HH_METRICS_SORT_BUFFER", "8MB"}});

  // A buffer obtained before the drop, not only read: more than the process may hold (4 GiB of
  // address space here), and the largest size the setting takes.
  run_limited_ = "ulimit -v 4194304 && exec ";
  for (const char* size : {"100G", "17179869183G"}) {
    const std::string bytes = std::to_string(
        static_cast<std::size_t>(std::stoull(std::string(size).substr(0, std::strlen(size) - 1)))
        << 30);
    expect_refused(control(sorted),
                   "Error sorting the rows of lcr and sci: cannot hold a sort buffer of " + bytes +
                       " bytes in memory (HH_METRICS_SORT_BUFFER). The sort's work files go to the "
                       "directory TMPDIR names (/tmp when it is not set).",
                   previous, {{"HH_METRICS_SORT_BUFFER", size}});
  }
  run_limited_.clear();

  // A run that sorts nothing does not look at either.
  const auto r = run(control({}), {{"TMPDIR", "/nonexistent/hhm"}, {"HH_METRICS_SORT_BUFFER", "x"}});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(PreviousMetrics, AnExportTheServerWouldRefuseIsRefusedBeforeTheDatabaseIsReplaced) {
  const Lines lines = control({});
  const auto previous = first_run(lines);
  const std::string file = *std::find_if(lines.begin(), lines.end(), [](const auto& line) {
                              return line.first == "sim desc file";
                            })->second;
  const std::string exported = qt::read_file(file);
  const std::string head = "Error writing metrics text file. ";
  const std::string kept = "; the risk metrics database is not replaced.";
  const std::string exists = "' already exists on the database server, which does not write over "
                             "a file (\"sim desc file\"): move or remove it, or name a new file" +
                             kept;
  expect_refused(lines, head + "File '" + file + exists, previous);
  EXPECT_EQ(qt::read_file(file), exported);

  // A file larger than max_allowed_packet, which the server reads only to warn of its size.
  const std::string large = export_file();
  std::ofstream(large).put('x');
  std::filesystem::resize_file(
      large, std::stoull(qt::query_value(admin_, "select @@max_allowed_packet")) + 1);
  expect_refused(control({{"sim desc file", large}}), head + "File '" + large + exists, previous);

  // Names the server resolves in its data directory, or that lie there, and a directory it may
  // not write to (the test server's secure_file_priv is MYSQL_HOME/files).
  const std::string datadir = qt::query_value(admin_, "select @@datadir");
  const std::string no_full_path = " names no full path: the database server would write it into "
                                   "its data directory (" + datadir;
  const std::string never_dropped = "), where a file that is not the server's own keeps a "
                                    "database from ever being dropped. Name a ";
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"metrics.txt", "\"sim desc file\" metrics.txt" + no_full_path +
                          ", in the directory of the risk metrics database" + never_dropped +
                          "full path outside it" + kept},
      {"files/metrics.txt",
       "\"sim desc file\" files/metrics.txt" + no_full_path + never_dropped + "full path outside it" +
           kept},
      {datadir + "./x/../metrics.txt",
       "\"sim desc file\" " + datadir + "./x/../metrics.txt lies in the data directory of the "
       "database server (" + datadir + never_dropped + "path outside it" + kept},
      {"/tmp/hhm_metrics.txt",
       "\"sim desc file\" /tmp/hhm_metrics.txt lies outside " +
           qt::query_value(admin_, "select @@secure_file_priv") +
           ", the only directory the database server writes files to (secure_file_priv). Name a "
           "path in it" + kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    expect_refused(control({{"sim desc file", c.file}}), head + c.message, previous);
  }

  // A user without the FILE privilege.
  const std::string user = qt::unique_db_name("hhm_nofile");
  qt::query_rows(admin_, "create user '" + user + "'@'localhost' identified by 'pw'");
  qt::query_rows(admin_, "grant all on *.* to '" + user + "'@'localhost'");
  qt::query_rows(admin_, "revoke file on *.* from '" + user + "'@'localhost'");
  const std::string new_file = export_file();
  expect_refused(control({{"sim desc file", new_file}}),
                 head + "The database server writes the export (\"sim desc file\" " + new_file +
                     ") only for a user with the FILE privilege, which " + user +
                     "@localhost does not hold" + kept,
                 previous, {{"MYSQL_USER", user}, {"MYSQL_PASSWORD", "pw"}});
  qt::query_rows(admin_, "drop user '" + user + "'@'localhost'");
}

TEST_F(PreviousMetrics, AControlFilePathTheControlTableCannotHoldIsRefusedBeforeTheReplacement) {
  // The path goes into the "Control File" row of the new database's `control` table, which takes
  // the server's default character set: "\xE4\xB8\xAD" is no latin1 character.
  const Lines lines = control({});
  const auto previous = first_run(lines);
  const std::string folder = "\xE4\xB8\xAD";
  std::filesystem::create_directory(dir_.work() / folder);
  std::string text;
  for (const auto& [key, value] : control({{"sim desc file", export_file()}})) {
    if (value) text += key + "=" + *value + "\n";
  }
  dir_.write(folder + "/control.txt", text);
  const struct {
    const char* charset;  // the server's default for the run's sessions
    std::string refused;  // empty: the database is replaced
  } cases[] = {
      {"latin1", "Error opening output risk metrics database: " + out_ + " is not replaced. The "
                 "row \"Control File\" that the program writes into the control table itself, "
                 "with the value \"" + folder + "/control.txt\", has a value with a character "
                 "that the control table's character set, latin1, cannot hold."},
      {"utf8mb4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    qt::SessionOptions charset(std::string("set session character_set_server = ") + c.charset);
    const auto r = qt::run_program(kExe, {folder + "/control.txt"}, dir_.work().string(), "",
                                   charset.env());
    if (!c.refused.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\n" + c.refused +
                           "\n");
      EXPECT_EQ(tables(), previous);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(qt::query_value(admin_, "select control_value from `" + out_ +
                                          "`.control where control_info = 'Control File'"),
              folder + "/control.txt");
  }
}

TEST_F(PreviousMetrics, AFileInTheDatabasesDirectoryKeepsNoRunFromReplacingIt) {
  // A file the server did not make (an export an earlier build wrote there by name) keeps the
  // server from removing the directory once the tables are dropped: the run goes on in the
  // emptied database.
  first_run(control({}));
  const std::filesystem::path stale =
      qt::query_value(admin_, "select @@datadir") + out_ + "/metrics.txt";
  std::ofstream(stale) << "1\tacr\r\n";
  const auto r = run(control({}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(qt::contains(r.err, "Warning: the risk metrics database " + out_ +
                                      " was emptied, but its directory on the database server's "
                                      "host holds files the server did not make"))
      << r.err;
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from `" + out_ + "`.driver_calls"), "2");
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from `" + out_ + "`.metrics"), "3");
  std::filesystem::remove(stale);
}

TEST_F(PreviousMetrics, ADatabaseThatAnotherRunReadsAsItsResultsIsNotReplaced) {
  const auto previous = first_run(control({}));
  // The claim of a run that reads it as its risk results database.
  mysqlpp::Connection reader(true);
  qt::connect(reader);
  TableClaim claim = claim_database_to_read(reader, out_);
  ASSERT_EQ(claim.state, TableClaimState::kHeld);
  const auto r = run(control({}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Connection to inhalation risk results database succeeded.\nError opening "
                   "output risk metrics database: " + out_ + " is claimed for reading by "
                   "server connection " + qt::query_value(reader, "select connection_id()") +
                   " (as an hh_metrics run claims it); it is not replaced.\n");
  EXPECT_EQ(tables(), previous);
  give_back_table_claim(reader, claim);
  EXPECT_EQ(run(control({})).status, 0);
}

TEST_F(PreviousMetrics, ACountOfPeopleBelowZeroIsRefusedBeforeTheDatabaseIsReplaced) {
  // A sector's TotPop row at -50, which the incidence reads.
  qt::exec_script(pop_.conn(), "update TotPop set PopCnt = -50 where HSectID = 4002;");
  // A run of no population metric does not read it.
  const auto previous = first_run(control({}));
  expect_refused(control({{"sci", "true"}, {"stat_incidence_nyrs", "1"}}),
                 "Failure to open Ombrel population database. TotPop of " + pop_.name() +
                     " holds counts of people below zero (PopCnt), which would make every "
                     "population metric wrong: home sector 4002 (Gender M, RaceID 1) -50. Correct "
                     "them; the risk metrics database is not replaced.",
                 previous);

  // AgePop, which the less-than-lifetime counts read.
  qt::exec_script(pop_.conn(),
                  "update TotPop set PopCnt = 6 where HSectID = 4002;\n"
                  "update AgePop set PopCnt = -1 where HSectID = 4001 and AgeBin in (2, 3);");
  expect_refused(control({{"rbf", "true"},
                          {"individual res_percentile_median", "true"},
                          {"individual starting age for agegroups", "min"},
                          {"ed database", residency_.name()}}),
                 "Failure to open Ombrel population database. AgePop of " + pop_.name() +
                     " holds counts of people below zero (PopCnt), which would make every "
                     "population metric wrong: home sector 4001 (AgeBin 2, Gender F, RaceID 2) "
                     "-1; home sector 4001 (AgeBin 3, Gender F, RaceID 2) -1; home sector 4001 "
                     "(AgeBin 3, Gender M, RaceID 1) -1. Correct them; the risk metrics database "
                     "is not replaced.",
                 previous);

  // Counts that cannot be read (another session holds TotPop longer than the run's lock wait) are
  // not taken as none.
  mysqlpp::Connection holder(true);
  qt::connect(holder, pop_.name());
  qt::query_rows(holder, "lock tables TotPop write");
  const auto r = run(control({{"sci", "true"}, {"stat_incidence_nyrs", "1"}}),
                     qt::lock_wait_env((dir_.work() / "short_wait").string(), 1));
  qt::query_rows(holder, "unlock tables");
  EXPECT_EQ(r.status, 1);
  // Found as the run checks the population database before the counts.
  const std::string head = "Failure to open Ombrel population database. Lock wait timeout "
                           "exceeded";
  EXPECT_NE(r.err.find(head), std::string::npos) << r.err;
  EXPECT_EQ(tables(), previous);
}

TEST_F(PreviousMetrics, APondrelPopulationWeightBelowZeroIsRefusedBeforeTheDatabaseIsReplaced) {
  qt::ScratchDb results("hhm_ppres");
  qt::ScratchDb micro("hhm_ppmic");
  qt::exec_script_file(results.conn(), kFixtures + "/results_pondrel.sql");
  qt::exec_script_file(micro.conn(), kFixtures + "/micro_pondrel.sql");
  insert_control_row(results.conn(), "micro database", micro.name());
  // Person 13 belongs to no demographic group, so no population metric reads its weight.
  qt::exec_script(micro.conn(), "update persons set pop_factor = -4 where person = 13;");
  const Lines pondrel = {{"micro database", results.name()},
                         {"micro model", "pondrel"},
                         {"urban_rural_sum", "false"},
                         {"multi aggregate only", std::nullopt},
                         {"individual res_percentile_lifetime", "true"},
                         {"rbf", "true"},
                         {"analysis year", "2001"}};
  const auto previous = first_run(control(pondrel));
  qt::exec_script(micro.conn(), "update persons set pop_factor = -1.25 where person = 12;");
  expect_refused(control(pondrel),
                 "Error opening microenvironmental database. persons of " + micro.name() +
                     " holds counts of people below zero (pop_factor), which would make every "
                     "population metric wrong: home sector 6003 (person 12) -1.25. Correct them; "
                     "the risk metrics database is not replaced.",
                 previous);
}

}  // namespace
}  // namespace quav
