// Verdance run as a user runs it, on a small three-database fixture (ER output, Cudral results,
// ecological effects) whose hazard quotients are worked by hand: concentration / benchmark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>

#include "db_support.h"
#include "input_tables.h"
#include "run_lock.h"
#include "sql_text.h"
#include "text_checks.h"
#include "wait_until.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

const std::string kExe = VERDANCE_EXE;
const std::string kFixtures = VERDANCE_FIXTURES;
const std::string kBanner = "Running Quav.Risk-Eco model, version 1.1j\n";

using Rows = std::vector<std::vector<std::string>>;

// The statement that drops the output tables of an earlier run, every one at once.
const std::string kDropOutputTables =
    "drop table if exists times, control, Results, tblER_VENames, tblER_ReceptorNames, "
    "tblER_ChemicalNames, tblER_BMNames, tblER_CompNames, selectedtimes";

// The selects of a benchmark's row and of its time-step row, which read the declared columns.
const std::string kBenchmarkRow =
    "select `BenchmarkID`, `BenchmarkName`, `Benchmark`, `Units`, `AbbrevBM`, `Endpoint`, "
    "`Effect`, `IsUserDefined`, `Dist_Parameter_1`, `Dist_Parameter_2`, `Dist_Parameter_3`, "
    "`Dist_Parameter_4`, `Dist_Parameter_5`, `Receptor_ID`, `CAS` from tblER_Benchmarks";
const std::string kTimestepRow =
    "select `AbbrevBM`, `TimeStepType`, `BeginTimeStep`, `EndTimeStep`, `Duration`, `TimeBasis` "
    "from tblER_Timesteps";

// One Results row as the tests read it back: VEID, CompID, Receptor_ID, CAS, AbbrevBM,
// BenchmarkID, TimeBasis, Time, runID, HQ.
std::vector<std::string> Soil(const char* ve, const char* comp, const char* hour, const char* hq,
                              const char* run = "1") {
  return {ve,     comp, "101", "7440-43-9",
          "SOIL", "1",  "avg", std::string("2001-06-01 ") + hour + ":00:00",
          run,    hq};
}
std::vector<std::string> Water(const char* hour, const char* hq, const char* run = "1") {
  return {"1",  "11", "102", "7440-43-9",
          "TW", "2",  "avg", std::string("2001-06-01 ") + hour + ":00:00",
          run,  hq};
}

// The hazard quotients of the fixture: soil benchmark 2 mg/kg, surface-water benchmark 0.25 mg/L.
// Volume element 1, surface soil:  1, 5, 3, 2 mg/kg at hours 0-3  -> 0.5, 2.5, 1.5, 1
// Volume element 1, water, run 1: 0.1, 0.0123456789, 0.3, 0.05   -> 0.4, 0.0493827, 1.2, 0.2
//                          run 2: 0.2 at hour 0                   -> 0.8
// Volume element 2, root zone:     4, 6, 8, 7 mg/kg               -> 2, 3, 4, 3.5
const Rows kAllRows = {
    Soil("1", "10", "00", "0.5"), Soil("1", "10", "01", "2.5"), Soil("1", "10", "02", "1.5"),
    Soil("1", "10", "03", "1"),   Water("00", "0.4"),           Water("00", "0.8", "2"),
    Water("01", "0.0493827"),     Water("02", "1.2"),           Water("03", "0.2"),
    Soil("2", "20", "00", "2"),   Soil("2", "20", "01", "3"),   Soil("2", "20", "02", "4"),
    Soil("2", "20", "03", "3.5"),
};

class VerdanceRun : public ::testing::Test {
 protected:
  void SetUp() override { Load(); }

  // Empties the three databases and loads the fixture again, for tests that run several cases.
  void Reload() {
    for (auto* db : {&cudral_, &output_, &effects_}) {
      qt::exec_script(db->conn(), "drop database `" + db->name() + "`;\ncreate database `" +
                                      db->name() + "`;\nuse `" + db->name() + "`");
    }
    Load();
  }

  void Load() {
    qt::exec_script_file(cudral_.conn(), kFixtures + "/cudral.sql");
    qt::exec_script_file(effects_.conn(), kFixtures + "/effects.sql");
    qt::exec_script_file(output_.conn(), kFixtures + "/er_output.sql");
    SetInputDatabase("cudral", cudral_.name());
    SetInputDatabase("effects", effects_.name());
    dir_.write("control.txt", "# screening of the fixture\r\nEcological Risk Output Database=" +
                                  output_.name() + "\r\nScreening Analysis=true\r\n");
  }

  void SetInputDatabase(const std::string& type, const std::string& name) {
    Exec("delete from input_databases where db_type = " + quav::sql_quote(output_.conn(), type));
    if (!name.empty()) {
      Exec("insert into input_databases values (" + quav::sql_quote(output_.conn(), type) + ", " +
           quav::sql_quote(output_.conn(), name) + ")");
    }
  }

  void Exec(const std::string& sql) { qt::exec_script(output_.conn(), sql); }

  qt::ProgramRun Run(const std::vector<std::string>& args = {}) { return dir_.run(kExe, "", args); }
  // A run whose environment differs: another user, or session settings.
  qt::ProgramRun RunWith(const qt::EnvChanges& env) {
    return qt::run_program(kExe, {}, dir_.work().string(), "", env);
  }

  Rows Results() {
    return qt::query_rows(output_.conn(),
                          "select VEID, CompID, Receptor_ID, CAS, AbbrevBM, BenchmarkID, "
                          "TimeBasis, Time, runID, HQ from Results "
                          "order by VEID, CompID, Time, runID");
  }

  std::string Value(const std::string& sql) { return qt::query_value(output_.conn(), sql); }

  // Grants `user` what a run needs and nothing more: SELECT on exactly the reads the run declares
  // in the three databases, and in the ER output database the rights to replace its output
  // tables, with SELECT only on those it reads back. The output tables must exist (a run made
  // them), since a grant on a table names one that exists.
  void GrantTheRunsNeeds(const qt::ScratchUser& user) {
    qt::grant_reads(output_.conn(), user.account(), output_.name(), kErOutputReads);
    qt::grant_reads(output_.conn(), user.account(), cudral_.name(), kCudralReads);
    qt::grant_reads(output_.conn(), user.account(), effects_.name(), kEffectsReads);
    const std::string db = quav::quote_identifier(output_.name());
    Exec("grant insert, update, delete, create, drop, index, create temporary tables on " + db +
         ".* to " + user.account());
    for (const char* table : {"times", "Results", "selectedtimes"}) {
      Exec("grant select on " + db + "." + table + " to " + user.account());
    }
  }

  // Database names that need quoting as identifiers: the effects and output databases are read
  // and written by qualified names. The output database's name holds a letter beyond ASCII.
  qt::ScratchDb cudral_{"ver_cudral"};
  qt::ScratchDb effects_{"ver-effects"};
  qt::ScratchDb output_{"ver-output\u00e4"};
  qt::ScratchDir dir_;
};

TEST_F(VerdanceRun, ScreeningWritesHazardQuotientsAndNameTables) {
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kBanner + "Done.\n");
  EXPECT_TRUE(qt::contains(r.err, "Connection to database " + output_.name() + " succeeded. \n"));
  EXPECT_TRUE(qt::contains(r.err, "Connection to database " + cudral_.name() + " succeeded. \n"));
  // The zero benchmark and the chemical Cudral does not know give their lines and no rows.
  EXPECT_TRUE(qt::contains(r.err, "\nIgnoring benchmark value 0 for 7440-43-9\n")) << r.err;
  EXPECT_TRUE(qt::contains(r.err, "\nWarning: no chemical found for CAS = 7782-49-2\n")) << r.err;
  EXPECT_FALSE(qt::contains(r.err, "Error")) << r.err;

  EXPECT_EQ(Results(), kAllRows);
  // Numbered 1..n in the order written; the unique index of the run is there.
  EXPECT_EQ(Value("select concat(min(recnum), '-', max(recnum), '-', count(*)) from Results"),
            "1-13-13");
  EXPECT_EQ(Value("select count(distinct index_name) from information_schema.statistics where "
                  "table_schema = database() and table_name = 'Results' and non_unique = 0 and "
                  "index_name = 'results_index'"),
            "1");

  // The name tables hold the rows their sources have for what Results holds.
  EXPECT_EQ(qt::query_rows(output_.conn(), "select * from tblER_VENames order by VEID"),
            (Rows{{"1", "Meadow", "Surface Soil"}, {"2", "Orchard", "root zone"}}));
  EXPECT_EQ(
      qt::query_rows(output_.conn(), "select * from tblER_ReceptorNames order by Receptor_ID"),
      (Rows{{"101", "Earthworm", "Soil invertebrates"}, {"102", "Fathead minnow", "Fish"}}));
  EXPECT_EQ(qt::query_rows(output_.conn(), "select * from tblER_ChemicalNames"),
            (Rows{{"1", "7440-43-9", "Cadmium"}}));
  EXPECT_EQ(qt::query_rows(output_.conn(),
                           "select BenchmarkID, AbbrevBM, Benchmark, Units from tblER_BMNames "
                           "order by BenchmarkID"),
            (Rows{{"1", "SOIL", "2", "'mg/kg'"}, {"2", "TW", "0.25", "'mg/L'"}}));
  EXPECT_EQ(qt::query_rows(output_.conn(), "select * from tblER_CompNames order by CompID"),
            (Rows{{"10", "Meadow surface soil"}, {"11", "Meadow pond"}, {"20", "Orchard soil"}}));

  EXPECT_EQ(Value("select count(*) from times where recnum = 1 and endtime >= begtime"), "1");
  EXPECT_EQ(
      qt::query_rows(output_.conn(), "select * from control order by control_info"),
      (Rows{{"Ecological Risk Output Database", output_.name()}, {"Screening Analysis", "true"}}));
  // The lookups' indexes were added to the input tables of both databases.
  EXPECT_EQ(
      Value("select count(distinct table_name, index_name) from information_schema.statistics "
            "where table_schema = database() and index_name in ('ve_index', 'comp_index', "
            "'bm_index')"),
      "3");
  EXPECT_EQ(qt::query_value(cudral_.conn(),
                            "select count(distinct table_name, index_name) from "
                            "information_schema.statistics where table_schema = database() and "
                            "index_name in ('CAS_index', 'results_index', 'var_index')"),
            "3");
}

TEST_F(VerdanceRun, EachTimeStepTypeForSoilAndWater) {
  struct Case {
    const char* type;
    const char* begin;  // nullptr: NULL
    const char* end;
    Rows rows;
  };
  const Case cases[] = {
      // "all" ignores the bounds.
      {"all", "2001-06-01 01:00:00", "2001-06-01 01:00:00", kAllRows},
      // The last hour of each series: hour 3 (run 2 has no value then).
      {"last",
       nullptr,
       nullptr,
       {Soil("1", "10", "03", "1"), Water("03", "0.2"), Soil("2", "20", "03", "3.5")}},
      // The hour of the highest concentration: 5 at hour 1, 0.3 at hour 2, 8 at hour 2.
      {"MAX",
       "2001-06-01 03:00:00",
       nullptr,
       {Soil("1", "10", "01", "2.5"), Water("02", "1.2"), Soil("2", "20", "02", "4")}},
      // "single" takes the start and ignores the end.
      {"single",
       "2001-06-01 01:00:00",
       "2001-06-01 03:00:00",
       {Soil("1", "10", "01", "2.5"), Water("01", "0.0493827"), Soil("2", "20", "01", "3")}},
      {"selected",
       "2001-06-01 01:00:00",
       "2001-06-01 02:00:00",
       {Soil("1", "10", "01", "2.5"), Soil("1", "10", "02", "1.5"), Water("01", "0.0493827"),
        Water("02", "1.2"), Soil("2", "20", "01", "3"), Soil("2", "20", "02", "4")}},
      {"Selected",
       "2001-06-01 02:00:00",
       nullptr,
       {Soil("1", "10", "02", "1.5"), Soil("1", "10", "03", "1"), Water("02", "1.2"),
        Water("03", "0.2"), Soil("2", "20", "02", "4"), Soil("2", "20", "03", "3.5")}},
      {"selected",
       nullptr,
       "2001-06-01 00:00:00",
       {Soil("1", "10", "00", "0.5"), Water("00", "0.4"), Water("00", "0.8", "2"),
        Soil("2", "20", "00", "2")}},
      {"selected", nullptr, nullptr, kAllRows},
  };
  for (const auto& c : cases) {
    const auto literal = [&](const char* text) {
      return text == nullptr ? std::string("NULL") : quav::sql_quote(output_.conn(), text);
    };
    Exec("update tblER_Timesteps set TimeStepType = " + literal(c.type) +
         ", BeginTimeStep = " + literal(c.begin) + ", EndTimeStep = " + literal(c.end) +
         " where AbbrevBM in ('SOIL', 'TW')");
    const auto r = Run();
    const std::string what =
        std::string(c.type) + " " + (c.begin ? c.begin : "-") + " " + (c.end ? c.end : "-");
    ASSERT_EQ(r.status, 0) << what << "\n" << r.err;
    EXPECT_EQ(Results(), c.rows) << what;
  }
  // The selected times of the last series (root zone of volume element 2) stay after the run.
  EXPECT_EQ(Value("select group_concat(hour(Time) order by Time) from selectedtimes"), "0,1,2,3");
}

TEST_F(VerdanceRun, HazardQuotientOverTheSinglePrecisionBenchmark) {
  // 0.0434 mg/L over a benchmark of 0.45 mg/L. The benchmark is held in single precision,
  // 0.449999988079071; 0.0434 / 0.449999988079071 = 0.0964444470 in double precision, whose
  // nearest single-precision number is 0.0964444503, written with six digits as 0.0964445.
  // (Over the double 0.45 the quotient would be 0.0964444, and without the rounding to single
  // precision 0.0964444 too.)
  Exec("update tblER_Benchmarks set Benchmark = 0.45 where AbbrevBM = 'TW'");
  qt::exec_script(cudral_.conn(), "update Results set value = 0.0434 where runid = 1 and "
                                  "VarID = 3 and time = '2001-06-01 02:00:00'");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Value("select concat(HQ) from Results where AbbrevBM = 'TW' and runID = 1 and "
                  "Time = '2001-06-01 02:00:00'"),
            "0.0964445");
}

TEST_F(VerdanceRun, ASeriesWithoutDataUnderLastAndMax) {
  // No water variable has a duration of 7: "last" finds no last time and writes no row;
  // "max" finds no highest value and ends the run.
  Exec("update tblER_Timesteps set TimeStepType = 'last', Duration = 7 where AbbrevBM = 'TW'");
  auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  Rows expected = kAllRows;
  expected.erase(expected.begin() + 4, expected.begin() + 9);
  EXPECT_EQ(Results(), expected);

  Exec("update tblER_Timesteps set TimeStepType = 'max' where AbbrevBM = 'TW'");
  r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(qt::contains(r.err,
                           "\nError: Query for max time value returned no records or multiple "
                           "records.\nQuery: 'select distinct time, value from Results r"))
      << r.err;
}

TEST_F(VerdanceRun, RerunReplacesTheTablesAndKeepsTheIndexes) {
  ASSERT_EQ(Run().status, 0);
  Exec("insert into tblER_ReceptorNames values (999, 'stale', 'row')");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Six indexes exist already: each gives the warning lines and the run proceeds. The run's own
  // index of the time series, there since the first run, is no news.
  EXPECT_EQ(qt::occurrences(r.err, "Warning: Duplicate key name. \nDuplicate key name '"), 6u)
      << r.err;
  EXPECT_EQ(qt::occurrences(r.err, "\nProgram proceeding\n"), 6u);
  EXPECT_EQ(qt::query_value(cudral_.conn(),
                            "select group_concat(column_name order by seq_in_index) from "
                            "information_schema.statistics where table_schema = database() and "
                            "index_name = 'series_index'"),
            "VarID,time,value,runid");
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(Value("select count(*) from times"), "1");
  EXPECT_EQ(Value("select count(*) from tblER_ReceptorNames"), "2");
}

// A study moved from a server that folds table names holds the output tables of its last run in
// lower case; on a server that tells them apart the run replaces them, not writes its own beside
// them, and keeps the previous ones whole when it refuses.
TEST_F(VerdanceRun, AMovedStudysOutputTablesAreReplacedWhateverTheCaseOfTheirNames) {
  if (!qt::registered_for_case_sensitive_names()) {
    GTEST_SKIP() << "registered once more on the server that tells table names apart";
  }
  ASSERT_EQ(Run().status, 0);
  const std::string own =
      "select group_concat(table_name order by binary table_name) from "
      "information_schema.tables where table_schema = database() and lower(table_name) in "
      "('times', 'control', 'results', 'tbler_venames', 'tbler_receptornames', "
      "'tbler_chemicalnames', 'tbler_bmnames', 'tbler_compnames', 'selectedtimes')";
  const std::string as_made = Value(own);
  EXPECT_EQ(as_made, "Results,control,selectedtimes,tblER_BMNames,tblER_ChemicalNames,"
                     "tblER_CompNames,tblER_ReceptorNames,tblER_VENames,times");
  Exec("rename table Results to results, tblER_VENames to tbler_venames, tblER_ReceptorNames to "
       "tbler_receptornames, tblER_ChemicalNames to tbler_chemicalnames, tblER_BMNames to "
       "tbler_bmnames, tblER_CompNames to tbler_compnames");
  Exec("insert into tbler_receptornames values (999, 'the old server', 'row')");
  const auto moved = qt::table_checksums(output_.conn(), output_.name());

  // A refusal before the drop keeps the old spelling and its rows.
  dir_.write("control.txt", "Ecological Risk Output Database=" + output_.name() +
                                "\r\nScreening Analysis=true\r\nnote=\xFF\r\n");
  auto r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(qt::table_checksums(output_.conn(), output_.name()), moved);

  dir_.write("control.txt", "Ecological Risk Output Database=" + output_.name() +
                                "\r\nScreening Analysis=true\r\n");
  r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Value(own), as_made);
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(Value("select count(*) from tblER_ReceptorNames"), "2");
  // Each table dropped under its old spelling is named.
  for (const char* table : {"Results", "tblER_VENames", "tblER_ReceptorNames",
                            "tblER_ChemicalNames", "tblER_BMNames", "tblER_CompNames"}) {
    std::string old = table;
    for (char& letter : old) letter = static_cast<char>(std::tolower(letter));
    EXPECT_TRUE(qt::contains(r.err, "\nDropped the table " + old +
                                        " of the ER output database " + output_.name() +
                                        ": it held the output table " + table +
                                        " of an earlier run, under another spelling.\n"))
        << r.err;
  }
  EXPECT_EQ(qt::occurrences(r.err, "Dropped the table"), 6u) << r.err;
}

// A table of the user's own whose name is another spelling of an output table's is not the run's
// to drop: unless it has the columns the run makes, the run is refused before anything is
// dropped.
TEST_F(VerdanceRun, AUsersTableUnderAnotherSpellingOfAnOutputIsKept) {
  if (!qt::registered_for_case_sensitive_names()) {
    GTEST_SKIP() << "registered once more on the server that tells table names apart";
  }
  ASSERT_EQ(Run().status, 0);
  const std::string kept =
      ": the run would drop it with its own output tables. Rename it. The tables of the ER "
      "output database " + output_.name() + " are not replaced.\n";
  const std::string holds = "Error: The ER output database " + output_.name() + " holds ";
  const struct {
    const char* made;
    const char* dropped;
    std::string refusal;
  } cases[] = {
      {"create table SELECTEDTIMES (Time datetime, note varchar(20));\n"
       "insert into SELECTEDTIMES values ('2001-06-01 00:00:00', 'mine')",
       "drop table SELECTEDTIMES",
       holds + "a table SELECTEDTIMES, whose name differs from that of the output table "
               "selectedtimes only in letter case but whose columns (Time, note) are not those "
               "the run makes (Time)" + kept},
      // The run's columns, in another order.
      {"create table Control (control_value varchar(255), control_info varchar(50))",
       "drop table Control",
       holds + "a table Control, whose name differs from that of the output table control only "
               "in letter case but whose columns (control_value, control_info) are not those the "
               "run makes (control_info, control_value)" + kept},
      {"create view RESULTS as select * from Results", "drop view RESULTS",
       holds + "a view RESULTS, whose name differs from that of the output table Results only in "
               "letter case" + kept},
  };
  // Listed in the order of their names, which the server compares without regard to case: two
  // spellings of one name come in either order.
  const auto checksums = [&] {
    auto tables = qt::table_checksums(output_.conn(), output_.name());
    std::sort(tables.begin(), tables.end());
    return tables;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    Exec(c.made);
    const auto before = checksums();
    const auto r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, c.refusal)) << r.err;
    EXPECT_EQ(checksums(), before);
    Exec(c.dropped);
  }
  // One with the columns the run makes is an earlier run's output: dropped, and said.
  Exec("create table TIMES like times");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(qt::contains(r.err, "\nDropped the table TIMES of the ER output database " +
                                      output_.name() +
                                      ": it held the output table times of an earlier run, "
                                      "under another spelling.\n"))
      << r.err;
  EXPECT_EQ(Value("select count(*) from information_schema.tables where table_schema = "
                  "database() and table_name = binary 'TIMES'"),
            "0");
  EXPECT_EQ(Results(), kAllRows);
}

TEST_F(VerdanceRun, FailuresEndTheRunAndKeepTheRowsBefore) {
  const std::string water =
      "select distinct r.time, r.value, r.runid from Results r, Variables v, Chemicals c where  "
      "v.Lookupname='tot_surf_water' and locate('mg/L',v.Units)=1 and v.VarID = 3  and v.VEID = "
      "1 and c.chemid "
      "= v.chemid and c.CAS = '7440-43-9' and r.VarID = v.VarID and v.duration = 1 and "
      "v.avg_or_inst = 'avg' order by r.time asc";
  const Rows soil1(kAllRows.begin(), kAllRows.begin() + 4);
  const Rows soil1AndWater(kAllRows.begin(), kAllRows.begin() + 9);
  struct Case {
    const char* name;
    std::string cudral_sql;     // run on the Cudral database first
    std::string output_sql;     // run on the output database first
    std::string message;        // the end of standard error
    Rows rows;                  // Results after the run
    const char* veNames = "0";  // rows of tblER_VENames after the run
  };
  const Case cases[] = {
      {"missing time-step row", "", "delete from tblER_Timesteps where AbbrevBM = 'TW'",
       "Error:  Error reading Timestep - no records or multiple records returned.\nQuery: '" +
           kTimestepRow + " where AbbrevBM='TW''\n",
       soil1},
      {"unknown time-step type", "",
       "update tblER_Timesteps set TimeStepType = 'first' where "
       "AbbrevBM = 'TW'",
       "Error:  Time step type selection was not recognized.\n", soil1},
      {"single without a time", "",
       "update tblER_Timesteps set TimeStepType = 'single' where "
       "AbbrevBM = 'TW'",
       "Error: Time step not specified when single time step option chosen by user.\n", soil1},
      // The last hour's concentration is missing: the hours before it are written.
      {"NULL concentration", "insert into Results values (1, 3, '2001-06-01 04:00:00', NULL)", "",
       "Error: Field value is NULL in the Quav.Cudral row of Time 2001-06-01 04:00:00 of query '" +
           water + "'\nError inserting rows into Results.\n",
       soil1AndWater},
      // A second variable matching the water clause gives rows equal in every column of the
      // unique index: the index fails after all rows were written.
      {"duplicate result rows",
       "insert into Variables values (11, 1, 11, 'tot_surf_water', 'mg/L', 1, 'avg', 1);\n"
       "insert into Results values (1, 11, '2001-06-01 00:00:00', 0.3)",
       "",
       "",
       {}},
      // Two benchmarks of one number under two abbreviations: the second name row repeats the
      // key of tblER_BMNames, after the names filled before it.
      {"one benchmark number, two abbreviations", "",
       "update tblER_Benchmarks set BenchmarkID = 1 where AbbrevBM = 'TW';\n"
       "update tblER_Comp set BenchmarkID = 1 where AbbrevBM = 'TW'",
       "", kAllRows, "2"},
  };
  for (const auto& c : cases) {
    Reload();
    if (!c.cudral_sql.empty()) qt::exec_script(cudral_.conn(), c.cudral_sql);
    if (!c.output_sql.empty()) Exec(c.output_sql);
    const auto r = Run();
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, kBanner) << c.name;
    if (!c.message.empty()) {
      ASSERT_GE(r.err.size(), c.message.size()) << c.name << "\n" << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - c.message.size()), c.message) << c.name;
      EXPECT_EQ(Results(), c.rows) << c.name;
    } else if (!c.rows.empty()) {
      EXPECT_TRUE(qt::contains(r.err, "\nDuplicate entry '1' for key 'PRIMARY'\n")) << r.err;
      EXPECT_TRUE(qt::contains(r.err, "CDBObject:  insert into tblER_BMNames ")) << r.err;
      Rows expected = c.rows;
      for (auto& row : expected) {
        if (row[4] == "TW") row[5] = "1";
      }
      EXPECT_EQ(Results(), expected) << c.name;
    } else {
      EXPECT_TRUE(qt::contains(r.err,
                               "CDBObject:   create unique index results_index on Results ( "
                               "RunID, VEID, CompID, Receptor_ID, CAS, Time, AbbrevBM, "
                               "BenchmarkID, TimeBasis )  failed.\nDuplicate entry"))
          << r.err;
      EXPECT_EQ(Value("select count(*) from Results"), "14");
    }
    EXPECT_EQ(Value("select count(*) from times where endtime is null"), "1") << c.name;
    EXPECT_EQ(Value("select count(*) from tblER_VENames"), c.veNames) << c.name;
  }
}

TEST_F(VerdanceRun, InputThatWouldBecomeSqlIsRefusedOrStaysText) {
  struct Case {
    const char* name;
    std::string output_sql;
    int status;
    std::string err_part;
  };
  const Case cases[] = {
      {"units that are an expression",
       "update tblER_Benchmarks set Units = '''mg/L'') or 1=1 or (''x''' where AbbrevBM = 'TW'", 1,
       "\nError: Units 'mg/L') or 1=1 or ('x' of benchmark TW2 is not one quoted text.\n"},
      {"soil benchmark without a soil layer", "update tblER_VE set PAC = 'Subsoil' where VEID = 2",
       1, "\nError: PAC Subsoil of soil benchmark SOIL1 is neither Surface Soil nor Root Zone.\n"},
      // A quote in the CAS stays inside the literal: no chemical has that CAS.
      {"quote in a CAS",
       "update tblER_Benchmarks set CAS = '7440-43-9'' or ''1''=''1' where AbbrevBM = 'AIR'", 0,
       "\nWarning: no chemical found for CAS = 7440-43-9' or '1'='1\n"},
      {"quote in a benchmark key", "insert into tblER_Comp values (13, 'AIR''', 4, 104)", 1,
       "\nCBenchmarks:  No rows or more than one row returned from benchmark value query. \n" +
           kBenchmarkRow +
           " where concat(AbbrevBM, BenchmarkID) = 'AIR\\'4'\n"
           "Error reading from tblER_Benchmarks for benchmark = AIR'4\n"},
  };
  for (const auto& c : cases) {
    Reload();
    Exec(c.output_sql);
    const auto r = Run();
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_TRUE(qt::contains(r.err, c.err_part)) << c.name << "\n" << r.err;
  }
}

TEST_F(VerdanceRun, AByteOrderMarkBeforeTheFirstLineIsNotData) {
  dir_.write("control.txt", "\xEF\xBB\xBF" "Ecological Risk Output Database=" + output_.name() +
                                "\r\nScreening Analysis=true\r\n");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(
      qt::query_rows(output_.conn(), "select * from control order by control_info"),
      (Rows{{"Ecological Risk Output Database", output_.name()}, {"Screening Analysis", "true"}}));
}

// Asks `done` every 20 ms for up to 30 s.
TEST_F(VerdanceRun, AnErrorThatEscapesTheRunKeepsTheRowsComputedBeforeIt) {
  // The run writes the four soil rows of volume element 1 (they wait in the writer), then reads
  // the time step of the water benchmark, which waits for a lock the test holds. Meanwhile the
  // test locks the Cudral results, so that the water series' "selected" times wait too, after
  // selectedtimes was created; the test then kills the output connection, as a server going away
  // would, and lets the times through. Starting the transaction that records them fails with an
  // error that no step expects; the soil rows must still be written before the run ends.
  const std::string lock = output_.name();
  Exec("update tblER_Timesteps set TimeStepType = 'selected' where AbbrevBM = 'TW';\n"
       "rename table tblER_Timesteps to timesteps_data;\n"
       "create view tblER_Timesteps as select AbbrevBM, TimeStepType, BeginTimeStep, "
       "EndTimeStep, case when AbbrevBM = 'TW' and get_lock(" +
       quav::sql_quote(output_.conn(), lock) + ", 60) = 1 and release_lock(" +
       quav::sql_quote(output_.conn(), lock) +
       ") = 1 then Duration else Duration end as Duration, TimeBasis from timesteps_data");
  mysqlpp::Connection holder(true);
  mysqlpp::Connection locker(true);
  qt::connect(holder);
  qt::connect(locker, cudral_.name());
  ASSERT_EQ(qt::query_value(holder, "select get_lock(" + quav::sql_quote(holder, lock) + ", 0)"),
            "1");
  qt::BackgroundProgram program(kExe, {"control.txt"}, dir_.work().string());

  const auto waiting = [&](const std::string& database, const std::string& state) {
    return qt::query_value(holder, "select count(*) from information_schema.processlist where db "
                                   "= " + quav::sql_quote(holder, database) + " and state = " +
                                       quav::sql_quote(holder, state)) != "0";
  };
  ASSERT_TRUE(qt::wait_until([&] { return waiting(output_.name(), "User lock"); }));
  qt::exec_script(locker, "lock tables Results write");
  qt::query_value(holder, "select release_lock(" + quav::sql_quote(holder, lock) + ")");
  ASSERT_TRUE(
      qt::wait_until([&] { return waiting(cudral_.name(), "Waiting for table metadata lock"); }));
  // The run's output connection is the first it made to the output database (the writer's
  // comes later); the test's own is not counted.
  const std::string output = Value(
      "select min(id) from information_schema.processlist where db = database() and id <> "
      "connection_id()");
  Exec("kill connection " + output);
  qt::exec_script(locker, "unlock tables");
  const auto r = program.wait();

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_TRUE(qt::contains(r.err, "\nVerdance failed: ")) << r.err;
  EXPECT_EQ(Results(), Rows(kAllRows.begin(), kAllRows.begin() + 4));
  EXPECT_EQ(Value("select count(*) from times where endtime is null"), "1");
}

TEST_F(VerdanceRun, ProbabilisticAnalysisIsRefusedBeforeAnyTableIsTouched) {
  Exec("create table times (recnum int, note varchar(20));\ninsert into times values (7, 'kept')");
  dir_.write("control.txt", "Ecological Risk Output Database=" + output_.name() +
                                "\nProbabilistic Analysis=true\nNumber of Realizations=100\n");
  const auto r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err,
            "Error:  Probabilistic mode analysis for the ER model is not currently enabled.\n");
  EXPECT_EQ(Value("select note from times"), "kept");
  EXPECT_EQ(Value("select count(*) from information_schema.tables where table_schema = database() "
                  "and table_name in ('Results', 'control')"),
            "0");
}

TEST_F(VerdanceRun, InputDatabaseNames) {
  std::string capitalA = output_.name();
  const std::string small = "\u00e4";
  capitalA.replace(capitalA.find(small), small.size(), "\u00c4");
  struct Case {
    const char* type;
    std::string name;
    std::string err;  // the end of standard error
  };
  const Case cases[] = {
      {"cudral", "", "Error: No Quav.Cudral database name found.\n"},
      {"effects", "", "Error: No ecological effects database name found. \n"},
      // The output database as the Cudral database: its Results would be replaced.
      {"cudral", output_.name(),
       "Error: The Quav.Cudral database " + output_.name() +
           " is the ER output database; the run would replace its Results table.\n"},
      // The same database to the server: names are folded beyond ASCII too.
      {"cudral", capitalA,
       "Error: The Quav.Cudral database " + capitalA +
           " is the ER output database; the run would replace its Results table.\n"},
      // Trailing blanks, which the server's comparisons drop.
      {"cudral", output_.name() + "  ",
       "Error: The Quav.Cudral database " + output_.name() +
           "   is the ER output database; the run would replace its Results table.\n"},
  };
  for (const auto& c : cases) {
    Reload();
    SetInputDatabase(c.type, c.name);
    const auto r = Run();
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, "Connection to database " + output_.name() + " succeeded. \n" + c.err);
    EXPECT_EQ(Value("select count(*) from information_schema.tables where table_schema = "
                    "database() and table_name in ('Results', 'times', 'control')"),
              "0");
  }
  Reload();
  Exec("drop table input_databases");
  const auto r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(qt::contains(r.err, "Error reading Quav.Cudral database name. Table")) << r.err;
}

// Rows of kAllRows but those of one compartment's series.
Rows AllRowsBut(const char* compID) {
  Rows rows;
  std::copy_if(kAllRows.begin(), kAllRows.end(), std::back_inserter(rows),
               [&](const std::vector<std::string>& row) { return row[1] != compID; });
  return rows;
}

TEST_F(VerdanceRun, ARefusedRowEndsTheRunOnEveryEngineAndMode) {
  // Results is created without an engine clause, so it takes the session's default engine. A row
  // that Results cannot hold is refused by the one-row insert under the server's default mode;
  // under every engine and mode the run must end at that row with its error and keep exactly the
  // rows before it, where a table without transactions or a lenient mode would otherwise store
  // the row altered, with only a warning.
  struct Fault {
    const char* name;
    std::string cudral_sql;
    std::string output_sql;
    std::string refused;  // the refused row's insert statement and the server's text
    Rows rows;            // Results after the run
  };
  const std::string kLongTimeBasis(200, 'h');
  const std::string insert =
      "CDBObject:  insert into Results (recnum, runID, VEID, CompID, Receptor_ID, CAS, Time, "
      "AbbrevBM, BenchmarkID, TimeBasis, HQ) values ";
  const Fault faults[] = {
      // The water series' time basis has 200 characters; TimeBasis, in Results' unique index, is
      // made no wider than 191 however wide its input: the first water row, the fifth written,
      // is refused.
      {"time basis too long",
       "alter table Variables modify avg_or_inst varchar(250);\n"
       "update Variables set avg_or_inst = '" + kLongTimeBasis + "' where VarID = 3",
       "alter table tblER_Timesteps modify TimeBasis varchar(250);\n"
       "update tblER_Timesteps set TimeBasis = '" + kLongTimeBasis + "' where AbbrevBM = 'TW'",
       insert + "(5, 1, 1, 11, 102, '7440-43-9', '2001-06-01 00:00:00', 'TW', 2, '" +
           kLongTimeBasis + "', 0.4) failed.\nData too long for column 'TimeBasis' at row 1\n",
       Rows(kAllRows.begin(), kAllRows.begin() + 4)},
      // A run number that runID (int unsigned) cannot hold, in the second water row (the sixth).
      {"negative run number",
       "update Results set runid = -1 where runid = 2 and VarID = 3", "",
       insert + "(6, -1, 1, 11, 102, '7440-43-9', '2001-06-01 00:00:00', 'TW', 2, 'avg', 0.8) "
                "failed.\nOut of range value for column 'runID' at row 1\n",
       Rows(kAllRows.begin(), kAllRows.begin() + 5)},
  };
  struct Setting {
    const char* init_command;  // nullptr: the server's own settings
    const char* engine;        // of Results
  };
  const Setting settings[] = {
      {nullptr, "InnoDB"},
      {"SET sql_mode=''", "InnoDB"},
      {"SET default_storage_engine=MyISAM", "MyISAM"},
      {"SET default_storage_engine=MyISAM, sql_mode=''", "MyISAM"},
      {"SET default_storage_engine=MyISAM, sql_mode=concat(@@sql_mode, ',STRICT_ALL_TABLES')",
       "MyISAM"},
      {"SET default_storage_engine=Aria", "Aria"},
  };
  for (const auto& setting : settings) {
    std::optional<qt::SessionOptions> session;
    if (setting.init_command != nullptr) session.emplace(setting.init_command);
    for (const auto& fault : faults) {
      const std::string what = std::string(fault.name) + ", " +
                               (setting.init_command ? setting.init_command : "server's settings");
      Reload();
      qt::exec_script(cudral_.conn(), fault.cudral_sql);
      if (!fault.output_sql.empty()) Exec(fault.output_sql);
      const auto r = session ? RunWith(session->env()) : Run();
      EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
      EXPECT_TRUE(qt::contains(r.err, fault.refused + "Error inserting rows into Results.\n"))
          << what << "\n" << r.err;
      EXPECT_EQ(Results(), fault.rows) << what;
      EXPECT_EQ(Value("select engine from information_schema.tables where table_schema = "
                      "database() and table_name = 'Results'"),
                setting.engine)
          << what;
    }
  }
}

TEST_F(VerdanceRun, BenchmarkUnitsAreReadAsTheServerReadsQuotedTexts) {
  // The soil variables' units hold a backslash, and so does the soil benchmark's quoted text. A
  // server whose mode holds NO_BACKSLASH_ESCAPES reads 'mg\kg' as the units the variables hold,
  // so the soil series are found; one that reads backslash escapes reads it as mgkg, which no
  // variable holds, and says so.
  qt::exec_script(cudral_.conn(), "update Variables set Units = " +
                                      quav::sql_quote(cudral_.conn(), "mg\\kg") +
                                      " where Units = 'mg/kg'");
  Exec("update tblER_Benchmarks set Units = " + quav::sql_quote(output_.conn(), "'mg\\kg'") +
       " where AbbrevBM = 'SOIL'");
  qt::SessionOptions noEscapes("SET sql_mode=concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  auto r = RunWith(noEscapes.env());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);

  r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), Rows(kAllRows.begin() + 4, kAllRows.begin() + 9));
  EXPECT_TRUE(qt::contains(r.err,
                           "\nWarning: no rows selected for benchmark SOIL1 (CAS = 7440-43-9) in "
                           "VEID = 1, CompID = 10: every time step of duration 1 and time basis "
                           "'avg'\n"))
      << r.err;
}

TEST_F(VerdanceRun, ColumnsTheScreeningDoesNotUseMayBeNull) {
  Exec("update tblER_Benchmarks set IsUserDefined = NULL, Dist_Parameter_1 = NULL, "
       "Dist_Parameter_2 = NULL, Dist_Parameter_3 = NULL, Dist_Parameter_4 = NULL, "
       "Dist_Parameter_5 = NULL");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
  // The name table copies them as they are.
  EXPECT_EQ(Value("select count(*) from tblER_BMNames where IsUserDefined is null and "
                  "Dist_Parameter_5 is null"),
            "2");
}

TEST_F(VerdanceRun, BenchmarksThatSelectNothingAreNamedAndNegativeOnesIgnored) {
  struct Case {
    const char* name;
    std::string output_sql;
    std::string message;  // a line of standard error
  };
  const std::string water =
      "\nWarning: no rows selected for benchmark TW2 (CAS = 7440-43-9) in VEID = 1, CompID = 11: ";
  const Case cases[] = {
      {"a time basis no variable has",
       "update tblER_Timesteps set TimeBasis = 'agv' where AbbrevBM = 'TW'",
       water + "every time step of duration 1 and time basis 'agv'\n"},
      {"a reversed range",
       "update tblER_Timesteps set TimeStepType = 'selected', BeginTimeStep = "
       "'2001-06-01 03:00:00', EndTimeStep = '2001-06-01 01:00:00' where AbbrevBM = 'TW'",
       water + "time steps from '2001-06-01 03:00:00' to '2001-06-01 01:00:00' of duration 1 and "
               "time basis 'avg'\n"},
      {"a time that is no time",
       "update tblER_Timesteps set TimeStepType = 'single', BeginTimeStep = '2001-06-31 01:00' "
       "where AbbrevBM = 'TW'",
       water + "the time step '2001-06-31 01:00' of duration 1 and time basis 'avg'\n"},
      // Its hazard quotients would all be negative and hide every exceedance.
      {"a negative benchmark",
       "update tblER_Benchmarks set Benchmark = -0.25 where AbbrevBM = 'TW'",
       "\nIgnoring benchmark value -0.25 for 7440-43-9\n"},
  };
  for (const auto& c : cases) {
    Reload();
    Exec(c.output_sql);
    const auto r = Run();
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_TRUE(qt::contains(r.err, c.message)) << c.name << "\n" << r.err;
    EXPECT_EQ(Results(), AllRowsBut("11")) << c.name;
  }
}

TEST_F(VerdanceRun, InputsThatCannotBeReadLeaveThePreviousResults) {
  // Every read the run declares is made, without rows, before the run replaces an output table:
  // after each of these refusals every table of the ER output database is as it was.
  struct Case {
    const char* name;
    std::string cudral_sql;
    std::string output_sql;
    std::string effects_sql;
    std::string refusal;  // after "Error: ", before the output database's words
  };
  const Case cases[] = {
      {"unknown Cudral database", "",
       "update input_databases set db_name = 'ver_no_such_model' where db_type = 'cudral'", "",
       ""},
      {"unknown effects database", "",
       "update input_databases set db_name = 'ver_no_such_effects' where db_type = 'effects'", "",
       "The server holds no database ver_no_such_effects."},
      {"a Cudral table missing", "drop table objects", "", "",
       "The database " + cudral_.name() + " holds no table objects."},
      {"an output database's table missing", "", "drop table tblER_Timesteps", "",
       "The database " + output_.name() + " holds no table tblER_Timesteps."},
      {"a column missing", "", "alter table tblER_Timesteps drop column TimeBasis", "",
       "The table tblER_Timesteps of " + output_.name() + " holds no column TimeBasis."},
      // Columns that only the name tables' fills read, at the very end of a run.
      {"a chemical's name missing", "alter table Chemicals drop column name", "", "",
       "The table Chemicals of " + cudral_.name() + " holds no column name."},
      {"two receptor columns missing", "", "",
       "alter table tbl_receptor drop column Receptor_Name, drop column Receptor_Group",
       "The table tbl_receptor of " + effects_.name() +
           " holds no columns Receptor_Name and Receptor_Group."},
      {"a benchmark's effect missing", "", "alter table tblER_Benchmarks drop column Effect", "",
       "The table tblER_Benchmarks of " + output_.name() + " holds no column Effect."},
      {"no volume element", "", "delete from tblER_VE", "", ""},
      // No benchmark would be screened: the previous results would give way to none.
      {"no compartment", "", "delete from tblER_Comp", "", ""},
  };
  const std::map<std::string, std::string> otherEnds = {
      {"unknown Cudral database",
       "Error:  Error opening database ver_no_such_model; ; Unknown database "
       "'ver_no_such_model'\n"},
      {"no volume element", "No volume elements found in table tbler_ve.\n"},
      {"no compartment", "No compartments found in table tbler_comp.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    ASSERT_EQ(Run().status, 0);
    Exec("update times set begtime = '2000-01-01 00:00:00'");
    if (!c.cudral_sql.empty()) qt::exec_script(cudral_.conn(), c.cudral_sql);
    if (!c.effects_sql.empty()) qt::exec_script(effects_.conn(), c.effects_sql);
    if (!c.output_sql.empty()) Exec(c.output_sql);
    const auto before = qt::table_checksums(output_.conn(), output_.name());
    const auto r = Run();
    EXPECT_EQ(r.status, 1);
    const std::string end = c.refusal.empty() ? otherEnds.at(c.name)
                                              : "\nError: " + c.refusal +
                                                    " The tables of the ER output database " +
                                                    output_.name() + " are not replaced.\n";
    ASSERT_GE(r.err.size(), end.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
    EXPECT_EQ(qt::table_checksums(output_.conn(), output_.name()), before);
    EXPECT_EQ(Value("select concat(begtime, ' ', endtime is not null) from times"),
              "2000-01-01 00:00:00 1");
  }
}

TEST_F(VerdanceRun, ARunTheUsersConnectionsCannotServeLeavesThePreviousResults) {
  // The run holds its output and Cudral connections and the writer of Results (by bulk execution
  // on this server) at once: three.
  ASSERT_EQ(Run().status, 0);
  const Rows before = qt::table_checksums(output_.conn(), output_.name());
  const qt::ScratchUser user("ver_conn");
  Exec("grant all privileges on *.* to " + user.account() + " with max_user_connections 2");
  auto r = RunWith(user.login());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(qt::contains(r.err, "Error: The run needs 3 connections to the server at once, and "
                                  "the server refused the 3rd: User '" + user.name() +
                                  "' has exceeded the 'max_user_connections' resource (current "
                                  "value: 2). The tables of the ER output database " +
                                  output_.name() + " are not replaced.\n"))
      << r.err;
  EXPECT_EQ(qt::table_checksums(output_.conn(), output_.name()), before);
  // As many as the run holds: no step connects beyond them.
  Exec("grant usage on *.* to " + user.account() + " with max_user_connections 3");
  r = RunWith(user.login());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
}

TEST_F(VerdanceRun, ARunWaitingForALockedModelHasReplacedNothing) {
  // Another session holds the model's results locked. The run waits for them before it replaces
  // anything; when its wait ends in an error (here the test interrupts it) the previous results
  // stay.
  ASSERT_EQ(Run().status, 0);
  Exec("update times set begtime = '2000-01-01 00:00:00'");
  mysqlpp::Connection locker(true);
  qt::connect(locker, cudral_.name());
  qt::exec_script(locker, "lock tables Results write");
  qt::BackgroundProgram program(kExe, {"control.txt"}, dir_.work().string());
  std::string waiting;
  ASSERT_TRUE(qt::wait_until([&] {
    const auto rows = qt::query_rows(
        output_.conn(), "select id from information_schema.processlist where db = " +
                            quav::sql_quote(output_.conn(), cudral_.name()) +
                            " and state = 'Waiting for table metadata lock'");
    if (!rows.empty()) waiting = rows[0][0];
    return !rows.empty();
  }));
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(Value("select begtime from times"), "2000-01-01 00:00:00");
  Exec("kill query " + waiting);
  qt::exec_script(locker, "unlock tables");
  const auto r = program.wait();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(Value("select begtime from times"), "2000-01-01 00:00:00");
}

TEST_F(VerdanceRun, ASecondRunOnTheSameOutputIsRefusedAtOnce) {
  // The first run holds its output database while it waits for the model's results, which another
  // session holds locked. A second run on the same database (named in other letter case) is
  // refused after the claim's short wait, long before its own lock wait would end, and replaces
  // nothing; the first then completes.
  ASSERT_EQ(Run().status, 0);
  Exec("update times set begtime = '2000-01-01 00:00:00'");
  mysqlpp::Connection locker(true);
  qt::connect(locker, cudral_.name());
  qt::exec_script(locker, "lock tables Results write");
  qt::BackgroundProgram first(kExe, {"control.txt"}, dir_.work().string());
  ASSERT_TRUE(qt::wait_until([&] {
    return Value("select count(*) from information_schema.processlist where db = " +
                 quav::sql_quote(output_.conn(), cudral_.name()) +
                 " and state = 'Waiting for table metadata lock'") != "0";
  }));
  std::string upper = output_.name();
  upper.replace(upper.find("ver-output"), 10, "VER-OUTPUT");
  dir_.write("control.txt",
             "Ecological Risk Output Database=" + upper + "\r\nScreening Analysis=true\r\n");
  const auto started = std::chrono::steady_clock::now();
  const auto second = RunWith(qt::lock_wait_env((dir_.work() / "wait").string(), 30));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(second.status, 1);
  // The first run's output connection holds the lock, as Verdance takes it.
  const std::string holder_id = qt::word_after(second.err, "server connection ");
  EXPECT_EQ(second.err, "Connection to database " + upper + " succeeded. \nError: The ER output "
                        "database " + upper + " is locked by server connection " + holder_id +
                        " (as a Verdance run locks its output database); its tables are not "
                        "replaced.\n");
  EXPECT_EQ(Value("select count(*) from information_schema.processlist where id = '" +
                  holder_id + "'"),
            "1");
  EXPECT_LT(took.count(), quav::kRunLockWaitSeconds + 5.0);
  EXPECT_EQ(Value("select begtime from times"), "2000-01-01 00:00:00");

  qt::exec_script(locker, "unlock tables");
  const auto r = first.wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
}

TEST_F(VerdanceRun, AStatementThatWaitsTooLongForALockIsNamed) {
  // Another session holds a table; the run waits a second for it: the check of the model's
  // results, and that of the right to read back an output table of an earlier run.
  ASSERT_EQ(Run().status, 0);
  const std::string waited =
      "Lock wait timeout exceeded; try restarting transaction (the statement that waited: ";
  const std::string check = "select /* read check */ `runid`, `VarID`, `time`, `value` from `" +
                            cudral_.name() + "`.`Results` limit 0";
  const std::string readBack = "select 1 from `" + output_.name() + "`.`times` where false";
  const std::string kept =
      " The tables of the ER output database " + output_.name() + " are not replaced.\n";
  const struct {
    qt::ScratchDb& db;
    const char* table;
    std::string message;
  } cases[] = {
      {cudral_, "Results",
       "Error: The input tables of database " + cudral_.name() + " cannot be read. " + waited +
           check + ")" + kept},
      // The run reads times back at its end: the check of that right waits for it.
      {output_, "times",
       "Error: The output tables of " + output_.name() +
           " and the rights of the run's user there cannot be checked. " + waited + readBack +
           ")" + kept},
  };
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    mysqlpp::Connection holder(true);
    qt::connect(holder, c.db.name());
    qt::query_rows(holder, std::string("lock tables ") + c.table + " write");
    const auto r = RunWith(env);
    qt::query_rows(holder, "unlock tables");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, c.message)) << r.err;
  }
}

TEST_F(VerdanceRun, AReaderOfTheLastResultsLeavesThemWhole) {
  // A user reads the last results in an open transaction. The run cannot replace the table the
  // user reads within its wait (a second here) and ends; no output table has been dropped, where
  // Results used to be emptied before the name tables were found held, and before selectedtimes
  // was dropped on its own.
  Exec("update tblER_Timesteps set TimeStepType = 'selected' where AbbrevBM = 'TW'");
  ASSERT_EQ(Run().status, 0);
  Exec("update times set begtime = '2000-01-01 00:00:00'");
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 1);
  for (const char* table : {"tblER_VENames", "Results", "selectedtimes"}) {
    SCOPED_TRACE(table);
    mysqlpp::Connection reader(true);
    qt::connect(reader, output_.name());
    qt::query_rows(reader, "start transaction");
    qt::query_rows(reader, std::string("select * from ") + table);
    const auto r = RunWith(env);
    qt::query_rows(reader, "commit");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, "CDBObject:  " + kDropOutputTables +
                                        " failed.\nLock wait timeout exceeded; try restarting "
                                        "transaction (the statement that waited: " +
                                        kDropOutputTables + ")\n"))
        << r.err;
    EXPECT_EQ(Results(), kAllRows);
    EXPECT_EQ(Value("select concat(begtime, ' ', endtime is not null) from times"),
              "2000-01-01 00:00:00 1");
    EXPECT_EQ(Value("select count(*) from control"), "2");
    for (const char* names : {"tblER_VENames", "tblER_ReceptorNames", "tblER_BMNames",
                              "tblER_CompNames", "tblER_ChemicalNames"}) {
      EXPECT_NE(Value(std::string("select count(*) from ") + names), "0") << names;
    }
    // The hours of the water series, the last "selected" one.
    EXPECT_EQ(Value("select group_concat(hour(Time) order by Time) from selectedtimes"),
              "0,1,2,3");
  }
}

TEST_F(VerdanceRun, AControlFileTheControlTableWouldRefuseLeavesThePreviousResults) {
  // Every line of the file goes into the `control` table made afresh in the output database: a
  // line that its primary key or its columns refuse is refused before any table is dropped.
  ASSERT_EQ(Run().status, 0);
  Exec("update times set begtime = '2000-01-01 00:00:00'");
  const auto before = qt::table_checksums(output_.conn(), output_.name());
  const std::string head = "# screening of the fixture\r\nEcological Risk Output Database=" +
                           output_.name() + "\r\nScreening Analysis=true\r\n";
  const std::string kept =
      " The tables of the ER output database " + output_.name() + " are not replaced.\n";
  struct Case {
    std::string lines;  // after the three of `head`
    std::string refused;
  };
  const Case cases[] = {
      {"Screening Analysis=true\r\n",
       "Control file line 4 \"Screening Analysis=true\" repeats the key of line 3 \"Screening "
       "Analysis=true\": the control table holds each key once."},
      {"Number of Realizations=1\r\nscreening analysis  =x\r\n",
       "Control file line 5 \"screening analysis  =x\" repeats the key of line 3 \"Screening "
       "Analysis=true\": the control table holds each key once."},
      {std::string(51, 'k') + "=v\r\n",
       "Control file line 4 \"" + std::string(51, 'k') + "=v\" has a key longer than the 50 "
       "characters the control table holds."},
      {"note=" + std::string(256, 'v') + "\r\n",
       "Control file line 4 \"note=" + std::string(75, 'v') + " ...\" has a value longer than "
       "the 255 characters the control table holds."},
      // The output database takes the server's default character set here, latin1; the
      // program's connection sends UTF-8.
      {"note=\xE4\xB8\xAD\r\n",
       "Control file line 4 \"note=\xE4\xB8\xAD\" has a value with a character that the "
       "control table's character set, latin1, cannot hold."},
      {"note=\xF0\x9F\x98\x80\r\n",
       "Control file line 4 \"note=\xF0\x9F\x98\x80\" has a value with a character that the "
       "control table's character set, latin1, cannot hold."},
      {"note=\xFF\r\n",
       "Control file line 4 \"note=\xFF\" has a value that is not valid utf8mb4 text, the "
       "character set the program sends it in."},
      // Two Cyrillic keys, which latin1 would both store as "????".
      {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87=1\r\n\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB=2\r\n",
       "Control file line 4 \"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87=1\" has a key with a character "
       "that the control table's character set, latin1, cannot hold."},
  };
  ASSERT_EQ(Value("select @@character_set_database"), "latin1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    dir_.write("control.txt", head + c.lines);
    const auto r = Run();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, "Error: " + c.refused + kept)) << r.err;
    EXPECT_EQ(qt::table_checksums(output_.conn(), output_.name()), before);
  }
  // The longest key and value the table holds are taken.
  dir_.write("control.txt", head + std::string(50, 'k') + "=" + std::string(255, 'v') + "\r\n");
  auto r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Value("select count(*) from control"), "3");
  // In an output database of utf8mb4 the same texts are taken as they are.
  Exec("alter database `" + output_.name() + "` character set utf8mb4");
  dir_.write("control.txt", head + "note=\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n"
                                   "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87=1\r\n"
                                   "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB=2\r\n");
  r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Value("select control_value from control where control_info = 'note'"),
            "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(Value("select count(*) from control"), "5");
}

TEST_F(VerdanceRun, AReaderOfTheSelectedTimesDuringARunDoesNotHoldItUp) {
  // The run replaces its output tables, then waits at the time step of the water benchmark for a
  // lock the test holds. Meanwhile a user reads selectedtimes, which the run has just replaced
  // with the others, in an open transaction. The water series' "selected" times then replace the
  // table's rows, which the reader does not hold up (a drop of the table would wait for it, a
  // second here, in vain).
  const std::string lock = output_.name();
  Exec("update tblER_Timesteps set TimeStepType = 'selected' where AbbrevBM = 'TW'");
  ASSERT_EQ(Run().status, 0);
  Exec("rename table tblER_Timesteps to timesteps_data;\n"
       "create view tblER_Timesteps as select AbbrevBM, TimeStepType, BeginTimeStep, "
       "EndTimeStep, case when AbbrevBM = 'TW' and get_lock(" +
       quav::sql_quote(output_.conn(), lock) + ", 60) = 1 and release_lock(" +
       quav::sql_quote(output_.conn(), lock) +
       ") = 1 then Duration else Duration end as Duration, TimeBasis from timesteps_data");
  mysqlpp::Connection holder(true), reader(true);
  qt::connect(holder);
  ASSERT_EQ(qt::query_value(holder, "select get_lock(" + quav::sql_quote(holder, lock) + ", 0)"),
            "1");
  qt::BackgroundProgram program(kExe, {"control.txt"}, dir_.work().string(), "",
                                qt::lock_wait_env((dir_.work() / "short_wait").string(), 1));
  ASSERT_TRUE(qt::wait_until([&] {
    return Value("select count(*) from information_schema.processlist where db = database() and "
                 "state = 'User lock'") != "0";
  }));
  qt::connect(reader, output_.name());
  qt::query_rows(reader, "start transaction");
  EXPECT_EQ(qt::query_value(reader, "select count(*) from selectedtimes"), "0");
  qt::query_value(holder, "select release_lock(" + quav::sql_quote(holder, lock) + ")");
  const auto r = program.wait();
  qt::query_rows(reader, "commit");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(Value("select group_concat(hour(Time) order by Time) from selectedtimes"), "0,1,2,3");
}

TEST_F(VerdanceRun, AnIndexOnABusyInputTableIsDoneWithout) {
  // Another session reads the model's variables in an open transaction: the index the run would
  // add to them waits for that session (a second here) in vain. As an index the user may not add,
  // it is a warning, and the run goes on without it.
  mysqlpp::Connection reader(true);
  qt::connect(reader, cudral_.name());
  qt::query_rows(reader, "start transaction");
  qt::query_rows(reader, "select * from Variables");
  const auto r = RunWith(qt::lock_wait_env((dir_.work() / "short_wait").string(), 1));
  qt::query_rows(reader, "commit");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string alter =
      "alter table Variables add index var_index (Lookupname, Units, CompID, VEID, duration, "
      "avg_or_inst, chemid, VarID) ";
  EXPECT_TRUE(qt::contains(r.err, "\nWarning: The index var_index could not be added to "
                                  "Variables of " + cudral_.name() +
                                      "; the run goes on without it, more slowly.\nLock wait "
                                      "timeout exceeded; try restarting transaction (the "
                                      "statement that waited: " + alter + ")\n"))
      << r.err;
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(qt::query_value(cudral_.conn(),
                            "select group_concat(distinct index_name order by index_name) from "
                            "information_schema.statistics where table_schema = database() and "
                            "index_name <> 'PRIMARY'"),
            "CAS_index,results_index,series_index");
}

TEST_F(VerdanceRun, NegativeConcentrationsAreScreenedAndCounted) {
  // Three negative concentrations in two series: water at hours 0 and 2 of run 1 (-0.1 and -0.3
  // mg/L over 0.25: -0.4 and -1.2) and the root zone of volume element 2 at hour 1 (-6 mg/kg over
  // 2: -3, the lowest). Their quotients are written as computed; one warning counts them and
  // names the lowest.
  qt::exec_script(cudral_.conn(),
                  "update Results set value = -value where runid = 1 and ((VarID = 3 and time in "
                  "('2001-06-01 00:00:00', '2001-06-01 02:00:00')) or (VarID = 5 and time = "
                  "'2001-06-01 01:00:00'))");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;
  Rows rows = kAllRows;
  rows[4] = Water("00", "-0.4");
  rows[7] = Water("02", "-1.2");
  rows[10] = Soil("2", "20", "01", "-3");
  EXPECT_EQ(Results(), rows);
  EXPECT_TRUE(qt::contains(r.err,
                           "\nWarning: 3 negative concentrations in 2 series gave negative hazard "
                           "quotients; the lowest, -3 (concentration -6 at 2001-06-01 01:00:00, "
                           "run 1), is of benchmark SOIL1 (CAS = 7440-43-9) in VEID = 2, CompID = "
                           "20.\n"))
      << r.err;
  EXPECT_EQ(qt::occurrences(r.err, "negative concentration"), 1u) << r.err;
}

TEST_F(VerdanceRun, KeyedTextsWidenedOnlyAsFarAsTheEngineKeys) {
  // Inputs whose CAS, AbbrevBM and TimeBasis columns hold 250 characters of four bytes, and
  // Results created in Aria, whose keys hold 2300 bytes. The three columns of the unique index
  // that take those texts are widened together only as far as the engine takes the index, so
  // that the index made after every row is written never fails for its length. The server
  // counts a key's bytes of data: five integers of 4 bytes, a datetime of 5 and three texts of
  // 4 bytes a character, 25 + 12 w <= 2300, so w = 189 (checked by hand: 190 is refused).
  Exec("alter database " + quav::quote_identifier(output_.name()) + " character set utf8mb4;\n"
       "alter table tblER_Benchmarks modify CAS varchar(250) character set utf8mb4, modify "
       "AbbrevBM varchar(250) character set utf8mb4 not null;\n"
       "alter table tblER_Timesteps modify TimeBasis varchar(250) character set utf8mb4");
  qt::SessionOptions aria("SET default_storage_engine=Aria");
  const auto r = RunWith(aria.env());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
  EXPECT_EQ(Value("select engine from information_schema.tables where table_schema = database() "
                  "and table_name = 'Results'"),
            "Aria");
  EXPECT_EQ(Value("select count(*) from information_schema.statistics where table_schema = "
                  "database() and table_name = 'Results' and index_name = 'results_index'"),
            "9");
  EXPECT_EQ(qt::query_rows(output_.conn(),
                           "select column_name, column_type from information_schema.columns "
                           "where table_schema = database() and table_name = 'Results' and "
                           "data_type = 'varchar' order by ordinal_position"),
            (Rows{{"CAS", "varchar(189)"},
                  {"AbbrevBM", "varchar(189)"},
                  {"TimeBasis", "varchar(189)"}}));
}

TEST_F(VerdanceRun, AUserWhoMayOnlyReadTheModelScreensIt) {
  // A user who may read the Cudral and effects databases and write only the ER output database.
  // The indexes the run would add to the model are warnings (the run goes on, more slowly); once
  // the model's owner has added them, they are looked up and left alone.
  const std::string user = qt::unique_db_name("ver_reader");
  const std::string password = "reader's password";
  const auto quote = [&](const std::string& text) { return quav::sql_quote(output_.conn(), text); };
  const std::string account = quote(user) + "@'localhost'";
  Exec("create user " + account + " identified by " + quote(password));
  struct DropUser {
    mysqlpp::Connection& conn;
    std::string account;
    ~DropUser() {
      try {
        qt::exec_script(conn, "drop user " + account);
      } catch (const std::exception&) {
      }
    }
  } dropUser{output_.conn(), account};
  Exec("grant select on " + quav::quote_identifier(cudral_.name()) + ".* to " + account);
  Exec("grant select on " + quav::quote_identifier(effects_.name()) + ".* to " + account);
  Exec("grant all on " + quav::quote_identifier(output_.name()) + ".* to " + account);
  const qt::EnvChanges reader = {{"MYSQL_USER", user}, {"MYSQL_PASSWORD", password}};

  auto r = RunWith(reader);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
  for (const char* index : {"CAS_index to Chemicals", "results_index to Results",
                            "var_index to Variables", "series_index to Results"}) {
    const std::string name(index, std::string(index).find(' '));
    const std::string table = std::string(index).substr(name.size() + 4);
    EXPECT_TRUE(qt::contains(r.err, "\nWarning: The index " + name + " could not be added to " +
                                        table + " of " + cudral_.name() +
                                        "; the run goes on without it, more slowly.\n"))
        << index << "\n" << r.err;
  }
  const std::string modelIndexes =
      "select count(*) from information_schema.statistics where table_schema = database() and "
      "index_name in ('CAS_index', 'results_index', 'var_index', 'series_index')";
  EXPECT_EQ(qt::query_value(cudral_.conn(), modelIndexes), "0");

  ASSERT_EQ(Run().status, 0);  // the owner's run adds them
  ASSERT_NE(qt::query_value(cudral_.conn(), modelIndexes), "0");
  r = RunWith(reader);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(qt::contains(r.err, "could not be added")) << r.err;
  EXPECT_TRUE(qt::contains(r.err, "\nWarning: Duplicate key name. \nDuplicate key name "
                                  "'CAS_index'\nProgram proceeding\n"))
      << r.err;
  EXPECT_EQ(Results(), kAllRows);
}

TEST_F(VerdanceRun, CommandLineEnvironmentAndTrace) {
  auto r = qt::run_program(kExe, {}, dir_.work().string(), "", {{"MYSQL_PASSWORD", std::nullopt}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "No database password in environment. Please set value for MYSQL_PASSWORD.\n");

  r = Run({"a.txt", "b.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: too many arguments in command line string: 'a.txt, b.txt'\n"
            "Error:  Error reading control file.\n");

  // The trace switch with a control file given in double quotes, in either order.
  dir_.write("study one.txt", dir_.read("control.txt"));
  r = Run({"\"study one.txt\"", "-V"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"\nERMain:  Vol El 1\n", "\nERMain:  Compartment 11\n", "\nERMain:  Benchmark TW2\n",
        "\nCBenchmarks::Units =  'mg/L'\n",
        "\nERMain:  Time 2001-06-01 02:00:00, Concentration 0.3, Benchmark "
        "0.25, HQ 1.2.\n",
        "\nZero value for benchmark.  Skipping.\n", "\nERMain:  Number of records 5\n"}) {
    EXPECT_TRUE(qt::contains(r.err, line)) << line;
  }
  EXPECT_EQ(Results(), kAllRows);
}


TEST_F(VerdanceRun, NamesAreCopiedWholeWhereTheInputHoldsLongerOnes) {
  // Input columns wider than the output's usual ones hold longer names and a longer time basis:
  // the output takes each whole, in a column as wide as the input's. The server refuses a text
  // longer than its column, which ended the run at the first of them.
  const std::string receptor = "Fathead minnow (Pimephales promelas), juvenile";
  const std::string group = "Freshwater fish and amphibians";
  const std::string chemical = "Cadmium and its compounds, as Cd, dissolved and particulate "
                               "fractions of one sample taken together";
  const std::string compartment = "Meadow pond, the shallow eastern arm below the old mill weir";
  const std::string volume = "Meadow by the river, north bank, below the old mill weir and ford";
  const std::string benchmark = "Cadmium chronic water value for freshwater fish, hardness 100";
  qt::exec_script(effects_.conn(),
                  "alter table tbl_receptor modify Receptor_Name varchar(60), modify "
                  "Receptor_Group varchar(40);\n"
                  "update tbl_receptor set Receptor_Name = '" + receptor + "', Receptor_Group = '" +
                      group + "' where Receptor_ID = 102;");
  qt::exec_script(cudral_.conn(),
                  "alter table Chemicals modify name varchar(150);\n"
                  "update Chemicals set name = '" + chemical + "' where chemid = 1;\n"
                  "alter table objects modify objname varchar(80);\n"
                  "update objects set objname = '" + compartment + "' where objid = 11;\n"
                  "update Variables set avg_or_inst = 'average' where VarID = 3;");
  Exec("alter table tblER_VE modify VEName varchar(80);\n"
       "update tblER_VE set VEName = '" + volume + "' where VEID = 1;\n"
       "alter table tblER_Benchmarks modify BenchmarkName varchar(100);\n"
       "update tblER_Benchmarks set BenchmarkName = '" + benchmark + "' where BenchmarkID = 2;\n"
       "update tblER_Timesteps set TimeBasis = 'average' where AbbrevBM = 'TW';");
  const auto r = Run();
  ASSERT_EQ(r.status, 0) << r.err;

  // The surface-water series under its seven-character time basis.
  Rows rows = kAllRows;
  for (auto& row : rows) {
    if (row[4] == "TW") row[6] = "average";
  }
  EXPECT_EQ(Results(), rows);
  EXPECT_EQ(
      qt::query_rows(output_.conn(), "select * from tblER_ReceptorNames order by Receptor_ID"),
      (Rows{{"101", "Earthworm", "Soil invertebrates"}, {"102", receptor, group}}));
  EXPECT_EQ(qt::query_rows(output_.conn(), "select * from tblER_ChemicalNames"),
            (Rows{{"1", "7440-43-9", chemical}}));
  EXPECT_EQ(qt::query_rows(output_.conn(), "select * from tblER_CompNames order by CompID"),
            (Rows{{"10", "Meadow surface soil"}, {"11", compartment}, {"20", "Orchard soil"}}));
  EXPECT_EQ(qt::query_rows(output_.conn(), "select * from tblER_VENames order by VEID"),
            (Rows{{"1", volume, "Surface Soil"}, {"2", "Orchard", "root zone"}}));
  EXPECT_EQ(qt::query_rows(output_.conn(), "select BenchmarkID, BenchmarkName from tblER_BMNames "
                                           "order by BenchmarkID"),
            (Rows{{"1", "Cadmium soil screening value"}, {"2", benchmark}}));
  // Each as wide as its input column; the others keep their usual widths.
  EXPECT_EQ(qt::query_rows(output_.conn(),
                           "select lower(table_name), column_name, column_type from "
                           "information_schema.columns where table_schema = database() and "
                           "table_name in ('Results', 'tblER_ReceptorNames', "
                           "'tblER_ChemicalNames', 'tblER_CompNames', 'tblER_VENames') and "
                           "data_type = 'varchar' order by table_name, ordinal_position"),
            (Rows{{"results", "CAS", "varchar(50)"},
                  {"results", "AbbrevBM", "varchar(5)"},
                  {"results", "TimeBasis", "varchar(7)"},
                  {"tbler_chemicalnames", "CAS", "varchar(50)"},
                  {"tbler_chemicalnames", "name", "varchar(150)"},
                  {"tbler_compnames", "CompName", "varchar(80)"},
                  {"tbler_receptornames", "Receptor_Name", "varchar(60)"},
                  {"tbler_receptornames", "Receptor_Group", "varchar(40)"},
                  {"tbler_venames", "VEName", "varchar(80)"},
                  {"tbler_venames", "PAC", "varchar(50)"}}));
}

TEST_F(VerdanceRun, AUserWhoLacksARightOfTheRunIsRefusedBeforeTheDrop) {
  // A user granted what a run needs screens the study; one who lacks any one of those rights is
  // refused before anything is dropped, where a user who may drop the output tables but not make
  // them again lost every one of them.
  ASSERT_EQ(Run().status, 0);
  qt::ScratchUser user("ver_rights");
  const std::string output = quav::quote_identifier(output_.name());
  const std::string effects = quav::quote_identifier(effects_.name());
  const std::string lacks = "User " + user.name() + "@localhost may not ";
  const std::string make = lacks + "make the output tables of " + output_.name() + ": it lacks the ";
  const struct {
    std::string revoke;  // after the grant of every need
    std::string refusal;
  } cases[] = {
      {"create on " + output + ".*", make + "CREATE privilege there."},
      {"insert on " + output + ".*", make + "INSERT privilege there."},
      {"update on " + output + ".*", make + "UPDATE privilege there."},
      {"delete on " + output + ".*", make + "DELETE privilege there."},
      {"index on " + output + ".*", make + "INDEX privilege there."},
      {"create temporary tables on " + output + ".*",
       make + "CREATE TEMPORARY TABLES privilege there."},
      {"create, index on " + output + ".*", make + "CREATE and INDEX privileges there."},
      {"select on " + output + ".Results",
       lacks + "read back the output table Results of " + output_.name() +
           ": it lacks the SELECT privilege there."},
      // A column grant that leaves out a column only the name tables' fill reads.
      {"select (Effect) on " + output + ".tblER_Benchmarks",
       lacks + "read the column Effect of the table tblER_Benchmarks of " + output_.name() +
           ": it lacks the SELECT privilege there."},
      {"select (Receptor_ID, Receptor_Name, Receptor_Group) on " + effects + ".tbl_receptor",
       lacks + "read the table tbl_receptor of " + effects_.name() +
           ": it lacks the SELECT privilege there."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revoke);
    GrantTheRunsNeeds(user);
    Exec("revoke " + c.revoke + " from " + user.account());
    const auto before = qt::table_checksums(output_.conn(), output_.name());
    const auto r = RunWith(user.login());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, "\nError: " + c.refusal +
                                        " The tables of the ER output database " +
                                        output_.name() + " are not replaced.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(output_.conn(), output_.name()), before);
    Exec("revoke all privileges, grant option from " + user.account());
  }
  GrantTheRunsNeeds(user);
  const auto r = RunWith(user.login());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Results(), kAllRows);
}

// The declaration of what a run reads against what it reads: a user granted exactly the declared
// reads screens the study, with every reader at work (the server refuses any read not declared),
// and every declared column is named by a statement of the run (on the server that logs every
// statement, where alone it runs).
TEST_F(VerdanceRun, TheDeclaredReadsAreThoseARunMakes) {
  // The water series by "selected" times: the model's results are then joined to selectedtimes.
  // The dose benchmark given a value, so that a clause of a compartment's variables is read too:
  // 0.7 mg/kg-d at hour 0 over 0.35 gives 2.
  Exec("update tblER_Timesteps set TimeStepType = 'selected' where AbbrevBM = 'TW';\n"
       "update tblER_Benchmarks set Benchmark = 0.35 where AbbrevBM = 'D'");
  ASSERT_EQ(Run().status, 0);
  qt::ScratchUser user("ver_reads");
  GrantTheRunsNeeds(user);
  const auto r = RunWith(user.login());
  ASSERT_EQ(r.status, 0) << r.err;
  Rows rows = kAllRows;
  rows.insert(rows.begin() + 9, {"1", "12", "103", "7440-43-9", "D", "3", "avg",
                                 "2001-06-01 00:00:00", "1", "2"});
  EXPECT_EQ(Results(), rows);

  const std::vector<std::string> statements = qt::logged_statements(output_.conn(), user.name());
  ASSERT_FALSE(statements.empty()) << "the server logs no statement";
  for (const auto* reads : {&kErOutputReads, &kCudralReads, &kEffectsReads}) {
    EXPECT_EQ(qt::unused_reads(statements, *reads), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace verdance
