// The bundled samples run by scripts/demo.d, as a user runs them, on two servers at once: the
// tests' usual one, which folds table names (lower_case_table_names=1), and one set up as a stock
// Linux server in a cluster, which tells table names apart by letter case (0) and numbers
// auto_increment columns in steps of 3 from 2. Every program run ends with 0 and every table the
// runs write holds the same rows on both; on the first, each sample then runs again as it stands
// after the demo; on the second, a database that holds an input table
// under two spellings is then refused by each program before it replaces anything, and hh_metrics
// writes the same rows once every table hh_risk made there is spelled another way, also after
// the selection scripts have run on a study whose names are all in lower case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include "db_support.h"
#include "readme_text.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kRoot = QUAV_SOURCE_DIR;
const std::string kBuild = QUAV_BINARY_DIR;
const std::string kCaseSensitive = QUAV_TEST_DB_CASE_SENSITIVE_DIR;

// Rows of each table, by the table's name as the server lists it.
using Dump = std::map<std::string, std::vector<std::string>>;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string uppered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

class SampleChain : public ::testing::Test {
 protected:
  // The usual server, as the test process finds it.
  const std::string folding_ = env("MYSQL_HOME");

  qt::EnvChanges on(const std::string& server) const {
    return {{"MYSQL_HOME", server}, {"MYSQL_PWD", env("MYSQL_PASSWORD")}};
  }

  // Statements run by the server's own client, as the demo runs them; their rows tab-separated.
  std::string sql(const std::string& server, const std::string& database,
                  const std::string& statements) const {
    const qt::ProgramRun r = qt::run_program(
        "/usr/bin/env",
        {"mariadb", "-N", "-B", "-u", env("MYSQL_USER"), "-e", statements, database}, "", "",
        on(server));
    EXPECT_EQ(r.status, 0) << statements << "\n" << r.err;
    return r.out;
  }

  std::vector<std::string> tables(const std::string& server, const std::string& database) const {
    std::vector<std::string> names;
    std::istringstream listed(sql(server, database, "show tables"));
    for (std::string name; std::getline(listed, name);) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every row of `only` (all tables when empty) of `database`, each table's rows sorted, keyed by
  // the table's name in lower case, so that the two servers' dumps compare. `times` says only
  // which rows the runs stamped; the server's own directory in a value (the export file's) is
  // written $MYSQL_HOME.
  Dump dump(const std::string& server, const std::string& database,
            std::vector<std::string> only = {}) const {
    if (only.empty()) only = tables(server, database);
    std::string statements;
    for (const std::string& table : only) {
      statements += "select '== " + lowered(table) + "'; select " +
                    (lowered(table) == "times" ? "recnum, begtime is not null, endtime is not null"
                                               : "*") +
                    " from `" + table + "`;\n";
    }
    Dump rows;
    std::vector<std::string>* current = nullptr;
    std::istringstream lines(sql(server, database, statements));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("== ", 0) == 0) {
        current = &rows[line.substr(3)];
        continue;
      }
      for (auto at = line.find(server); at != std::string::npos; at = line.find(server, at)) {
        line.replace(at, server.size(), "$MYSQL_HOME");
      }
      if (current != nullptr) current->push_back(line);
    }
    for (auto& [table, table_rows] : rows) std::sort(table_rows.begin(), table_rows.end());
    return rows;
  }

  // The tables where two dumps differ, each with its row counts and first differing row.
  static std::string differences(const Dump& a, const Dump& b) {
    std::string text;
    Dump all = a;
    all.insert(b.begin(), b.end());
    for (const auto& [table, unused] : all) {
      const auto in_a = a.find(table);
      const auto in_b = b.find(table);
      const std::vector<std::string> none;
      const auto& ra = in_a == a.end() ? none : in_a->second;
      const auto& rb = in_b == b.end() ? none : in_b->second;
      if (ra == rb) continue;
      const auto [ia, ib] = std::mismatch(ra.begin(), ra.end(), rb.begin(), rb.end());
      text += table + ": " + std::to_string(ra.size()) + " rows against " +
              std::to_string(rb.size()) + "; first difference '" +
              (ia == ra.end() ? "(none)" : *ia) + "' against '" +
              (ib == rb.end() ? "(none)" : *ib) + "'\n";
    }
    return text;
  }

  // The demo's steps of the database programs, in order, on `server`; the programs see the wall
  // clock stand at `second`, the seed of the ingestion study's random exposure durations.
  qt::BackgroundProgram chain(const std::string& server, const std::string& second) const {
    return qt::BackgroundProgram(
        "/bin/bash",
        {"-c",
         "for step in 10-hh_risk 20-hh_metrics 25-verdance; do \"$1/scripts/demo.d/$step.sh\" "
         "\"$2\" \"$1\" || exit; done",
         "chain", kRoot, kBuild},
        "", "", at_second(server, second));
  }

  // The environment of a program on `server` that sees the wall clock stand at `second`.
  qt::EnvChanges at_second(const std::string& server, const std::string& second) const {
    qt::EnvChanges env = on(server);
    env.push_back({"LD_PRELOAD", QUAV_FIXED_CLOCK});
    env.push_back({"QUAV_FIXED_TIME", second});
    return env;
  }
};

TEST_F(SampleChain, EveryRunEndsWith0AndWritesTheSameRowsWhateverTheServersNamesAndNumbering) {
  // The first server folds table names; the second tells them apart and counts in steps of 3.
  mysqlpp::Connection folding(true);
  qt::connect(folding);
  ASSERT_EQ(qt::query_value(folding, "select @@lower_case_table_names"), "1");
  ASSERT_EQ(sql(kCaseSensitive, "",
                "select @@lower_case_table_names, @@auto_increment_increment, "
                "@@auto_increment_offset"),
            "0\t3\t2\n");

  // The databases the runs write: hh_risk's two results databases (with the selection tables
  // that the hh_metrics step adds), the risk metrics database and the ER output database.
  const char* const outputs[] = {"demo_risk_ingestion", "demo_risk_inhalation",
                                 "demo_risk_metrics", "demo_er_output"};
  // Both chains in one second of the clock (runs in two seconds draw two ingestion studies).
  const std::string second = std::to_string(std::time(nullptr));
  qt::BackgroundProgram on_folding = chain(folding_, second);
  qt::BackgroundProgram on_case_sensitive = chain(kCaseSensitive, second);
  const qt::ProgramRun runs[] = {on_folding.wait(), on_case_sensitive.wait()};
  for (const qt::ProgramRun& r : runs) {
    ASSERT_EQ(r.status, 0) << r.err;
    // hh_risk on both studies, hh_metrics with every metric and its export, Verdance.
    EXPECT_EQ(qt::occurrences(r.out, " exit status: 0\n"), 4u) << r.out << r.err;
    EXPECT_EQ(qt::occurrences(r.out, " exit status: "), 4u) << r.out;
    // per_results is numbered 1, 2, 3 ... whatever the server's step: no number goes missing.
    EXPECT_FALSE(qt::contains(r.err, "Error reading microenvironment concentration record"))
        << r.err;
  }

  for (const char* database : outputs) {
    SCOPED_TRACE(database);
    const Dump written = dump(folding_, database);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(differences(written, dump(kCaseSensitive, database)), "");
  }
  // The table hh_risk adds to its input inhalation database, and hh_metrics' export.
  EXPECT_EQ(differences(dump(folding_, "demo_micro", {"per_results"}),
                        dump(kCaseSensitive, "demo_micro", {"per_results"})),
            "");
  const std::string exported = qt::read_file(folding_ + "/files/demo_metrics.txt");
  EXPECT_GT(exported.size(), 0u);
  EXPECT_EQ(qt::read_file(kCaseSensitive + "/files/demo_metrics.txt"), exported);

  // After the demo each sample runs again as it stands, each program on its sample's control file
  // in the same server, the clock at the chain's second: the one residency database of the sample
  // studies still holds ED_data beside the res_period that hh_metrics reads, and each run writes
  // the rows of the chain's. hh_risk's inhalation study runs last: it replaces the results
  // database whose selection tables hh_metrics reads.
  std::filesystem::remove(folding_ + "/files/demo_metrics.txt");
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string cwd;
    const char* output;  // compared with the chain's, unless null
  } samples[] = {
      {"hh_risk/hh_risk", {"control.txt"}, kRoot + "/hh_risk/sample/ingestion",
       "demo_risk_ingestion"},
      {"hh_metrics/hh_metrics", {"control.txt"}, folding_ + "/demo-metrics", "demo_risk_metrics"},
      {"verdance/Verdance", {}, kRoot + "/verdance/sample", "demo_er_output"},
      {"hh_risk/hh_risk", {"control.txt"}, kRoot + "/hh_risk/sample/inhalation", nullptr},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.cwd);
    const Dump before = sample.output == nullptr ? Dump() : dump(folding_, sample.output);
    const qt::ProgramRun r = qt::run_program(kBuild + "/" + sample.program, sample.args,
                                             sample.cwd, "", at_second(folding_, second));
    EXPECT_EQ(r.status, 0) << r.err;
    if (sample.output != nullptr) {
      EXPECT_EQ(differences(before, dump(folding_, sample.output)), "");
    }
  }
  EXPECT_EQ(qt::read_file(folding_ + "/files/demo_metrics.txt"), exported);

  // On the server that tells names apart, the tables bear the names README.md gives them.
  const std::pair<const char*, std::vector<std::string>> named[] = {
      {"demo_risk_inhalation",  // hh_risk/README.md, and the sample's selections.sql
       {"Facilities", "OutputUnits", "Races", "SourceTypes", "StudyAreas", "cancer_risk",
        "chemicals", "control", "noncancer_risk", "sectors", "sel_Facilities", "sel_SourceTypes",
        "sel_StudyAreas", "sel_chemicals", "temp", "times"}},
      {"demo_risk_ingestion",
       {"MOE", "MonteCarlo", "cancer_risk", "chemicals", "cohort", "cohortpath", "control",
        "noncancer_risk", "pathway", "temp", "times"}},
      {"demo_er_output",  // verdance/README.md: its input tables and what the run writes
       {"Results", "control", "input_databases", "selectedtimes", "tblER_BMNames",
        "tblER_Benchmarks", "tblER_ChemicalNames", "tblER_Comp", "tblER_CompNames",
        "tblER_ReceptorNames", "tblER_Timesteps", "tblER_VE", "tblER_VENames", "times"}},
  };
  for (const auto& [database, names] : named) {
    EXPECT_EQ(tables(kCaseSensitive, database), names) << database;
  }

  // An input database that holds one of the tables a program reads under a second spelling is
  // refused, naming both, and the program's output is left as it was.
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string cwd;
    const char* input;     // the database given the second spelling
    const char* add;       // the statements that give it
    const char* remove;    // and take it back
    std::string message;
    const char* output;
  } refusals[] = {
      {"hh_risk/hh_risk", {"control.txt"}, kRoot + "/hh_risk/sample/inhalation", "demo_micro",
       "create table outputunits like OutputUnits", "drop table outputunits",
       "Error opening inhalation database. The database demo_micro holds the tables OutputUnits "
       "and outputunits, whose names differ only in letter case",
       "demo_risk_inhalation"},
      {"hh_risk/hh_risk", {"control.txt"}, kRoot + "/hh_risk/sample/ingestion", "demo_residency",
       "create table ed_data like ED_data", "drop table ed_data",
       "Error connecting to residency period database. The database demo_residency holds the "
       "tables ED_data and ed_data",
       "demo_risk_ingestion"},
      {"hh_metrics/hh_metrics", {"control.txt"}, kCaseSensitive + "/demo-metrics",
       "demo_ombrel_pop", "create table totpop like TotPop", "drop table totpop",
       "Error opening output risk metrics database: demo_risk_metrics is not replaced. The "
       "database demo_ombrel_pop holds the tables TotPop and totpop",
       "demo_risk_metrics"},
      // The tables hh_risk made, in the risk results database and the microenvironmental one.
      {"hh_metrics/hh_metrics", {"control.txt"}, kCaseSensitive + "/demo-metrics",
       "demo_risk_inhalation", "create table races like Races", "drop table races",
       "Error opening inhalation risk results database. The database demo_risk_inhalation holds "
       "the tables Races and races",
       "demo_risk_metrics"},
      {"hh_metrics/hh_metrics", {"control.txt"}, kCaseSensitive + "/demo-metrics", "demo_micro",
       "create table PER_RESULTS like per_results", "drop table PER_RESULTS",
       "Error opening output risk metrics database: demo_risk_metrics is not replaced. The "
       "database demo_micro holds the tables PER_RESULTS and per_results",
       "demo_risk_metrics"},
      {"verdance/Verdance", {}, kRoot + "/verdance/sample", "demo_cudral",
       "create table results like Results", "drop table results",
       "Error: The database demo_cudral holds the tables Results and results", "demo_er_output"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(std::string(c.program) + " " + c.input);
    const Dump before = dump(kCaseSensitive, c.output);
    sql(kCaseSensitive, c.input, c.add);
    const qt::ProgramRun r =
        qt::run_program(kBuild + "/" + c.program, c.args, c.cwd, "", on(kCaseSensitive));
    sql(kCaseSensitive, c.input, c.remove);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(qt::contains(r.err, c.message)) << r.err;
    EXPECT_EQ(differences(before, dump(kCaseSensitive, c.output)), "");
  }

  // A study dumped from a server that folds table names and loaded into one that tells them apart
  // holds every name in lower case, those of the tables hh_risk made included (per_results is
  // lower case already). hh_metrics, with every metric and each race, writes the same rows and the
  // same export whether the risk results database is spelled as hh_risk made it, all in lower
  // case, or all in capitals (per_results too).
  const std::string dir = kCaseSensitive + "/respelled-metrics";
  const std::string exported_file = kCaseSensitive + "/files/respelled_metrics.txt";
  std::filesystem::create_directories(dir);
  std::string control = qt::read_file(kRoot + "/hh_metrics/sample/control.txt");
  const auto race = control.find("\nrace=all\n");
  ASSERT_NE(race, std::string::npos);
  control.replace(race, 10, "\nrace=each\n");
  qt::write_file(dir + "/control.txt", control + "sim desc file=" + exported_file + "\n");
  const auto metrics_run = [&] {
    std::filesystem::remove(exported_file);
    const qt::ProgramRun r = qt::run_program(kBuild + "/hh_metrics/hh_metrics", {"control.txt"},
                                             dir, "", on(kCaseSensitive));
    EXPECT_EQ(r.status, 0) << r.err;
    return std::make_pair(dump(kCaseSensitive, "demo_risk_metrics"), qt::read_file(exported_file));
  };
  const auto [as_made, as_made_export] = metrics_run();
  ASSERT_GT(as_made.count("races"), 0u);
  EXPECT_GT(as_made.at("races").size(), 2u);  // each race, for the cancer and the hazard metrics
  const std::vector<std::string> made = tables(kCaseSensitive, "demo_risk_inhalation");
  const auto respell = [&](std::string (*from)(std::string), std::string (*to)(std::string)) {
    std::string statements;
    for (const std::string& table : made) {
      if (from(table) != to(table)) {
        statements += "rename table `" + from(table) + "` to `" + to(table) + "`;\n";
      }
    }
    sql(kCaseSensitive, "demo_risk_inhalation", statements);
    if (from("per_results") != to("per_results")) {
      sql(kCaseSensitive, "demo_micro",
          "rename table `" + from("per_results") + "` to `" + to("per_results") + "`");
    }
  };
  const auto as_is = [](std::string name) { return name; };
  for (std::string (*spelled)(std::string) : {lowered, uppered}) {
    SCOPED_TRACE(spelled("Respelled"));
    respell(as_is, spelled);
    const auto [respelled, respelled_export] = metrics_run();
    respell(spelled, as_is);
    EXPECT_EQ(differences(as_made, respelled), "");
    EXPECT_EQ(respelled_export, as_made_export);
  }

  // The selection scripts on such a study, before it has its selection tables: the sample's, and
  // the one of hh_metrics/README.md, which reads SourceTypes, Facilities and StudyAreas under
  // their lower-case names and replaces the selection tables. Each makes the selections the
  // chain's run made, and hh_metrics then writes the same rows.
  const std::vector<std::string> selections = {"control", "sel_Facilities", "sel_SourceTypes",
                                               "sel_StudyAreas", "sel_chemicals"};
  const Dump selected = dump(kCaseSensitive, "demo_risk_inhalation", selections);
  respell(as_is, lowered);
  sql(kCaseSensitive, "demo_risk_inhalation",
      "drop table sel_facilities, sel_sourcetypes, sel_studyareas, sel_chemicals");
  const std::string scripts[] = {
      qt::read_file(kRoot + "/hh_metrics/sample/selections.sql"),
      qt::block_after(qt::read_file(kRoot + "/hh_metrics/README.md"), "The selection script")};
  for (const std::string& script : scripts) {
    sql(kCaseSensitive, "demo_risk_inhalation", script);
    EXPECT_EQ(differences(selected, dump(kCaseSensitive, "demo_risk_inhalation", selections)), "")
        << script;
  }
  const auto [moved, moved_export] = metrics_run();
  EXPECT_EQ(differences(as_made, moved), "");
  EXPECT_EQ(moved_export, as_made_export);
}

}  // namespace
}  // namespace quav
