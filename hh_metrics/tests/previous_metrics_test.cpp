// hh_metrics run a second time on the same risk metrics database, as a user does, with a control
// file or a study that the run refuses: a bad or missing option, a sort that cannot make its work
// file, an export file that is already there, a count of people below zero. Each is refused before
// the database is replaced, and every table of the first run's database is as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "control_table.h"
#include "db_support.h"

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
    insert_control_row(results_.conn(), "ombrel pop database", pop_.name());
    qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
    qt::exec_script_file(pop_.conn(), kFixtures + "/ombrel_population.sql");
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
    return qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", env);
  }

  // Every table of the risk metrics database with its rows, in one order.
  std::map<std::string, Rows> tables() {
    std::map<std::string, Rows> all;
    for (const auto& name :
         qt::query_rows(admin_, "select table_name from information_schema.tables where "
                                "table_schema = '" + out_ + "'")) {
      Rows rows = qt::query_rows(admin_, "select * from `" + out_ + "`.`" + name[0] + "`");
      std::sort(rows.begin(), rows.end());
      all[name[0]] = rows;
    }
    return all;
  }

  // Runs `lines` as the first run, whose tables the refused runs must leave as they are.
  std::map<std::string, Rows> first_run(const Lines& lines) {
    const auto r = run(lines);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, Rows> made = tables();
    EXPECT_EQ(made.count("driver_calls"), 1u);  // the stand-in drivers ran
    return made;
  }

  // Runs `lines`, which the run refuses with `message` (after the connection to the results
  // database) before anything of `previous` changes.
  void expect_refused(const Lines& lines, const std::string& message,
                      const std::map<std::string, Rows>& previous,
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
  std::string out_ = qt::unique_db_name("hhm_prev");
  qt::DropOnExit drop_out_{{out_}};
  std::vector<std::string> files_;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    expect_refused(control(c.changes), c.message, previous);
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

  // A run that sorts nothing does not look at either.
  const auto r = run(control({}), {{"TMPDIR", "/nonexistent/hhm"}, {"HH_METRICS_SORT_BUFFER", "x"}});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(PreviousMetrics, AnExportFileThatExistsIsRefusedBeforeTheDatabaseIsReplaced) {
  const Lines lines = control({});
  const auto previous = first_run(lines);
  const std::string file = *std::find_if(lines.begin(), lines.end(), [](const auto& line) {
                              return line.first == "sim desc file";
                            })->second;
  const std::string exported = qt::read_file(file);
  expect_refused(lines,
                 "Error writing metrics text file. File '" + file +
                     "' already exists on the database server, which does not write over a file "
                     "(\"sim desc file\"): move or remove it, or name a new file; the risk metrics "
                     "database is not replaced.",
                 previous);
  EXPECT_EQ(qt::read_file(file), exported);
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
                          {"ed database", "any"}}),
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
  const std::string head = "Failure to open Ombrel population database. The counts of people "
                           "cannot be checked; Lock wait timeout exceeded";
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
