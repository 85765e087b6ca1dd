// The ingestion run of hh_risk end to end: small studies loaded into scratch databases, hh_risk run
// on them as a user runs it, and the risk ingestion database checked against hand calculation.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "db_support.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using qt::contains;

const std::string kExe = HH_RISK_EXE;
const std::string kFixtures = HH_RISK_FIXTURES;
const std::string kSampleDir = HH_RISK_SAMPLE_DIR;

// 350 exposure days a year.
constexpr double kYearFraction = 1.0 - 15.0 / 365.0;

// The two run options, each off.
const std::string kOptions = "single timestep=false\ndefault=false\n";
// The line under which a run replaces the results of an earlier one.
const std::string kOverwrite = "overwrite output database=true\n";

using Rows = std::vector<std::vector<std::string>>;

// Compares rows field by field; the last field of each row is a float the server stored, compared
// to six significant digits.
void expect_rows(const Rows& actual, const std::vector<std::pair<std::string, double>>& expected,
                 const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    std::string key;
    for (std::size_t f = 0; f + 1 < actual[i].size(); ++f) key += (f ? "," : "") + actual[i][f];
    EXPECT_EQ(key, expected[i].first) << what << " row " << i;
    const double value = std::stod(actual[i].back());
    EXPECT_NEAR(value, expected[i].second, std::abs(expected[i].second) * 1e-5 + 1e-30)
        << what << " row " << i << " (" << key << ")";
  }
}

// One study: an input ingestion database, a chemical properties database and a residency period
// database, loaded with the tables of the fixtures and the rows a test gives, and the risk
// ingestion database that hh_risk makes from them.
class Study {
 public:
  Study()
      : in_("hh_cin"), props_("hh_cprops"), ed_("hh_ced"), out_(qt::unique_db_name("hh_cout")),
        drop_({out_}) {
    qt::exec_script_file(in_.conn(), kFixtures + "/cohort_input.sql");
    qt::exec_script_file(props_.conn(), kFixtures + "/cohort_chemprops.sql");
    qt::exec_script_file(ed_.conn(), kFixtures + "/cohort_ed.sql");
  }

  void input(const std::string& sql) { qt::exec_script(in_.conn(), sql); }
  void props(const std::string& sql) { qt::exec_script(props_.conn(), sql); }
  void ed(const std::string& sql) { qt::exec_script(ed_.conn(), sql); }

  // Runs hh_risk with the run options given as control-file lines; the input database's line
  // comes after the results database's line, or before it.
  qt::ProgramRun run(const std::string& options = kOptions, bool input_line_first = false,
                     const qt::EnvChanges& env = {}) {
    return run_control(control(options, input_line_first), env);
  }

  // The control file of run().
  std::string control(const std::string& options = kOptions, bool input_line_first = false) const {
    const std::string input_line = "cohort database=" + in_.name() + "\n";
    const std::string results_line = "risk database cohort=" + out_ + "\n";
    return "chemical properties database=" + props_.name() + "\ningestion=true\n" +
           (input_line_first ? input_line + results_line : results_line + input_line) +
           "ED database=" + ed_.name() + "\n" + options;
  }

  qt::ProgramRun run_control(const std::string& control, const qt::EnvChanges& env = {}) {
    dir_.write("control.txt", control);
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", env);
    qt::connect(out_conn_, out_);
    return r;
  }

  const std::string& input_name() const { return in_.name(); }
  const std::string& props_name() const { return props_.name(); }
  const std::string& ed_name() const { return ed_.name(); }
  const std::filesystem::path& work() const { return dir_.work(); }
  const std::string& output_name() const { return out_; }
  Rows rows(const std::string& sql) { return qt::query_rows(out_conn_, sql); }
  // Every table of the risk ingestion database, as table_checksums gives it.
  Rows checksums() { return qt::table_checksums(out_conn_, out_); }
  std::string value(const std::string& sql) { return qt::query_value(out_conn_, sql); }

 private:
  qt::ScratchDb in_, props_, ed_;
  std::string out_;
  qt::DropOnExit drop_;
  qt::ScratchDir dir_;
  mysqlpp::Connection out_conn_{true};
};

// The rows of one series: `dose` at every time step first..last for one age_group code.
std::string add_rows(int iteration, int pathway, int chemical, int ve, int age_code, int first,
                     int last, const std::string& dose) {
  std::string sql;
  for (int t = first; t <= last; ++t) {
    sql += "insert into ADDresults values (" + std::to_string(iteration) + "," +
           std::to_string(pathway) + "," + std::to_string(chemical) + "," + std::to_string(ve) +
           "," + std::to_string(age_code) + "," + std::to_string(t) + "," + dose + ");\n";
  }
  return sql;
}

const char* const kCancerRows =
    "select MC_iteration, cohort_num, year_num, VE_num, pathway_num, chemical_num, risk_value "
    "from cancer_risk order by recnum";
const char* const kNoncancerRows =
    "select MC_iteration, cohort_num, year_num, VE_num, pathway_num, chemical_num, risk_value "
    "from noncancer_risk order by recnum";

// A complete study: adults exposed to one chemical through one pathway at time steps 1 to 3, for
// two years, and their infants through breast milk; its run writes cancer, hazard and margin rows.
void fill_complete_study(Study& study) {
  study.input("insert into chemical values (1,'50-00-1');\n"
              "insert into pathway values (1,'soil ingestion');\n"
              "insert into cohort values (1, 1, 'adults', 'A', '95');\n"
              "insert into cohortpath values (1, 1);\n"
              "insert into realization values (1, 11, 12);\n"
              "insert into breastmilk values (1,1,1,1,1,0.1);\n" +
              add_rows(1, 1, 1, 1, 1, 1, 3, "0.001"));
  study.props("insert into HHBenchmark values ('50-00-1','Formaldehyde',0.5,0.01,2,1);");
  study.ed("insert into ED_data values (1,'A','95',100,2);");
}

TEST(CohortRun, AdultCohortByHand) {
  Study study;
  study.input(
      "insert into chemical values (1,'50-00-1'),(2,'60-00-2'),(3,'70-00-3');\n"
      "insert into pathway values (1,'soil ingestion'),(2,'fish ingestion');\n"
      "insert into cohort values (1, 1, 'adult''s farm', 'A', '95');\n"
      "insert into cohortpath values (1, 1);\n"
      "insert into realization values (1, 11, 1234567890123);\n"
      // Doses of ages 20 and over (code 1) at time steps 1 to 3; pathway 2 is not the cohort's.
      "insert into ADDresults values (1,1,1,1,1,1,0.001),(1,1,1,1,1,2,0.002),(1,1,1,1,1,3,0.004),"
      "(1,2,1,1,1,1,0.5),(1,1,2,1,1,1,0.5),(1,1,3,1,1,1,0.5);\n"
      // The infant of chemical 1, one step past the last time step included; chemical 2 has none.
      "insert into breastmilk values (1,1,1,1,1,0.1),(1,1,1,1,2,0.3),(1,1,1,1,3,0.2),"
      "(1,1,1,1,4,0.5);");
  study.props(
      "insert into HHBenchmark values ('50-00-1','Formaldehyde',0.5,0.01,2,1),"
      "('60-00-2','Milk only',0,0,4,1);");
  study.ed("insert into ED_data values (1,'A','95',100,2),(1,'A','95',19,9),(2,'A','95',100,5);");
  const auto r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Failed to find health benchmark for CAS = 70-00-3\n")) << r.err;

  // ED 2 over time steps 1-3: windows at 1 and 2. D = max(70, 20 + 2 - 1) = 70.
  // Cancer: (0.001 + 0.002) * 350/365 / 70 * 0.5 = 2.05479e-05,
  // then (0.002 + 0.004) * 350/365 / 70 * 0.5 = 4.10959e-05.
  expect_rows(study.rows(kCancerRows),
              {{"1,1,1,1,1,1", 2.05479e-05}, {"1,1,2,1,1,1", 4.10959e-05}}, "cancer_risk");
  // Hazard: the larger dose of the window over the reference dose 0.01.
  expect_rows(study.rows(kNoncancerRows), {{"1,1,1,1,1,1", 0.2}, {"1,1,2,1,1,1", 0.4}},
              "noncancer_risk");
  // Margins over ED + 1 steps: max(0.1, 0.3, 0.2) / 2 and max(0.3, 0.2, 0.5) / 2; chemical 2 has
  // no infant doses and still gets its rows, of 0.
  expect_rows(study.rows("select MC_iteration, cohort_num, year_num, VE_num, chemical_num, BM_MOE "
                         "from MOE order by recnum"),
              {{"1,1,1,1,1", 0.15}, {"1,1,2,1,1", 0.25}, {"1,1,1,1,2", 0}, {"1,1,2,1,2", 0}},
              "MOE");
  EXPECT_EQ(study.rows("select MC_iteration, ED_tag, HE_ing_real_tag, cudral_run_num from "
                       "MonteCarlo"),
            (Rows{{"1", "1", "11", "1234567890123"}}));
  EXPECT_EQ(study.rows("select cohort_num, cohort_age, cohort_desc, cohort_type, ED_type from "
                       "cohort"),
            (Rows{{"1", "20", "adult's farm", "A", "95"}}));
  EXPECT_EQ(study.rows("select cohort_num, path_num from cohortpath"), (Rows{{"1", "1"}}));
  EXPECT_EQ(study.rows("select path_num, path_desc from pathway order by path_num"),
            (Rows{{"1", "soil ingestion"}, {"2", "fish ingestion"}}));
  // Chemical 2 has margins only and chemical 3 no benchmark: the purge leaves chemical 1.
  EXPECT_EQ(study.rows("select chemical_num, CAS, ChemName from chemicals"),
            (Rows{{"1", "50-00-1", "Formaldehyde"}}));
  EXPECT_EQ(study.rows("select chemical_num from temp"), (Rows{{"1"}}));
  for (const char* table : {"cancer_risk", "noncancer_risk", "MOE"}) {
    EXPECT_EQ(study.value(std::string("select count(*) from information_schema.statistics where "
                                      "table_schema = database() and table_name = '") +
                          table + "' and index_name = 'results' and non_unique = 0"),
              table == std::string("MOE") ? "5" : "6")
        << table;
  }
  EXPECT_EQ(study.value("select count(*) from times where endtime is not null"), "1");
}

TEST(CohortRun, InfantAndLifelongCohortsAgeThroughTheGroups) {
  Study study;
  // Doses by age group: 0.001 infant (code 0), 0.01 ages 1-5 (code 4), 0.1 ages 6-11 (code 3),
  // 1 ages 12-19 (code 2), 10 ages 20+ (code 1), at time steps 1 to 22.
  std::string doses;
  const std::pair<int, const char*> by_code[] = {
      {0, "0.001"}, {4, "0.01"}, {3, "0.1"}, {2, "1"}, {1, "10"}};
  for (const auto& [code, dose] : by_code) doses += add_rows(1, 3, 5, 7, code, 1, 22, dose);
  study.input("insert into chemical values (5,'5-5-5');\n"
              "insert into pathway values (3,'produce');\n"
              "insert into cohort values (0,0,'infants','I','95'),(1,0,'lifelong from birth','R',"
              "'lf'),(2,4,'lifelong from one','R','LF'),(3,2,'lifelong teen','R','lf');\n"
              "insert into cohortpath values (0,3),(1,3),(2,3),(3,3);\n"
              "insert into realization values (1, 0, 0);\n" + doses);
  study.props("insert into HHBenchmark values ('5-5-5','Five',0.001,100,0,0);");
  // Only the infants need a residency period; the lifelong cohorts have 70 years.
  study.ed("insert into ED_data values (1,'I','95',100,22);");
  const auto r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;

  // The lifelong teenager is dropped; the lifelong child starts at 1.
  EXPECT_EQ(study.rows("select cohort_num, cohort_age, ED_type from cohort order by cohort_num"),
            (Rows{{"0", "0", "95"}, {"1", "0", "lf"}, {"2", "1", "LF"}}));
  // Infants, ED 22 over steps 1-22: one window, ages 0-21: 1 year at 0.001, 5 at 0.01, 6 at 0.1,
  // 8 at 1, 2 at 10.
  const double infant = 0.001 + 5 * 0.01 + 6 * 0.1 + 8 * 1 + 2 * 10;
  // Lifelong from birth, ED 70 from step 1: ages 0-69; the 70 years run past step 22, where the
  // doses of step 22 stand for steps 23 to 70: 1 + 5 + 6 + 8 years, then 50 at 10.
  const double from_birth = 0.001 + 5 * 0.01 + 6 * 0.1 + 8 * 1 + 50 * 10;
  // Lifelong from age 1: ages 1-70: 5 + 6 + 8 years, then 51 at 10. D = max(70, 1 + 70 - 1).
  const double from_one = 5 * 0.01 + 6 * 0.1 + 8 * 1 + 51 * 10;
  expect_rows(study.rows(kCancerRows),
              {{"1,0,1,7,3,5", infant * kYearFraction / 70 * 0.001},
               {"1,1,1,7,3,5", from_birth * kYearFraction / 70 * 0.001},
               {"1,2,1,7,3,5", from_one * kYearFraction / 70 * 0.001}},
              "cancer_risk");
  // The largest dose of each window is that of the adults: 10 / 100.
  expect_rows(study.rows(kNoncancerRows),
              {{"1,0,1,7,3,5", 0.1}, {"1,1,1,7,3,5", 0.1}, {"1,2,1,7,3,5", 0.1}},
              "noncancer_risk");
  // Cohorts that do not begin as adults get no margins, and without margins no MOE index.
  EXPECT_EQ(study.value("select count(*) from MOE"), "0");
  EXPECT_EQ(study.value("select count(*) from information_schema.statistics where table_schema "
                        "= database() and table_name = 'MOE' and index_name = 'results'"),
            "0");
}

TEST(CohortRun, WindowsOverTheTimeSteps) {
  struct Case {
    int first, last;  // the time steps of the doses
    int ed;
    bool single;
    std::vector<int> years;  // the window starts
    double window_dose;      // the summed dose of each window
    int divisor;
  };
  // An adult cohort with a dose of 0.001 at every time step.
  const Case cases[] = {
      {1, 30, 10, false,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 0.010, 70},
      {1, 30, 30, false, {1}, 0.030, 70},
      // Steps 31 to 40 take the dose of step 30.
      {1, 30, 40, false, {1}, 0.040, 70},
      // The cohort is 20 + 60 - 1 = 79 at the window's end.
      {1, 30, 60, false, {1}, 0.060, 79},
      // 26 steps from 5: one window at 5, in which steps 31 to 34 take the dose of step 30.
      {5, 30, 30, false, {5}, 0.030, 70},
      {1, 30, 10, true, {1}, 0.010, 70},
      {3, 30, 10, true, {3}, 0.010, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("steps " + std::to_string(c.first) + "-" + std::to_string(c.last) + ", ED " +
                 std::to_string(c.ed) + (c.single ? ", single timestep" : ""));
    Study study;
    study.input("insert into chemical values (1,'1-1-1');\ninsert into pathway values (1,'p');\n"
                "insert into cohort values (4,1,'adults','A','95');\n"
                "insert into cohortpath values (4,1);\ninsert into realization values (1,1,1);\n" +
                add_rows(1, 1, 1, 1, 1, c.first, c.last, "0.001"));
    study.props("insert into HHBenchmark values ('1-1-1','One',1,0.01,0,0);");
    study.ed("insert into ED_data values (1,'A','95',100," + std::to_string(c.ed) + ");");
    const auto r = study.run(c.single ? "single timestep=TRUE\ndefault=no\n"
                                      : "single timestep=yes\ndefault=no\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<std::string, double>> cancer, hazard;
    for (int t : c.years) {
      const std::string key = "1,4," + std::to_string(t) + ",1,1,1";
      cancer.push_back({key, c.window_dose * kYearFraction / c.divisor});
      hazard.push_back({key, 0.1});  // 0.001 / 0.01
    }
    expect_rows(study.rows(kCancerRows), cancer, "cancer_risk");
    expect_rows(study.rows(kNoncancerRows), hazard, "noncancer_risk");
  }
}

TEST(CohortRun, WindowsCountFromTheSeriesFirstStepWhateverItsNumber) {
  // Four time steps from `first`; at the i-th of them (i = 1 to 4) every age group has the dose
  // i x 0.001 and each adult cohort's infant the same dose through breast milk. Slope factor 1,
  // reference dose and breast-milk benchmark 0.001, so a quotient or margin is the i of its dose.
  // Adults (start age 20) of ED 2, 4, 6 and 70, and a lifetime cohort from birth. Counted from the
  // first step, every series gives the same windows and sums, whatever that step's number: 0 and
  // 1 as ever, 5, and 75, above the lifetime of 70 years.
  struct Window {
    int cohort;
    int offset;     // of the window's start from the first step
    int sum;        // of the window's doses, in 0.001
    int divisor;    // max(70, start age + ED - 1)
    int largest;    // the window's largest dose, in 0.001
    int margin;     // the infant's largest dose at the window's steps and one more; -1: no row
  };
  const Window windows[] = {
      // ED 2: windows at the first three steps, 1 + 2, 2 + 3, 3 + 4; the infant's third step
      // lies past the series.
      {1, 0, 3, 70, 2, 3},
      {1, 1, 5, 70, 3, 4},
      {1, 2, 7, 70, 4, 4},
      {2, 0, 10, 70, 4, 4},  // ED 4: the series once
      {3, 0, 18, 70, 4, 4},  // ED 6: 1 + 2 + 3 + 4, then the last dose twice
      // ED 70: 1 + 2 + 3 + 4, then the last dose 66 times; the adult is 89 at the window's end.
      {4, 0, 274, 89, 4, 4},
      {5, 0, 274, 70, 4, -1},  // lifetime from birth: ages 0 to 69; infants of adults only
  };
  for (const int first : {0, 1, 5, 75}) {
    SCOPED_TRACE("steps " + std::to_string(first) + " to " + std::to_string(first + 3));
    std::string doses;
    for (int i = 1; i <= 4; ++i) {
      const std::string step = std::to_string(first + i - 1);
      const std::string dose = "0.00" + std::to_string(i);
      for (int code = 0; code <= 4; ++code) {
        doses += "insert into ADDresults values (1,1,1,1," + std::to_string(code) + "," + step +
                 "," + dose + ");\n";
      }
      for (int n = 1; n <= 4; ++n) {
        doses += "insert into breastmilk values (1," + std::to_string(n) + ",1,1," + step + "," +
                 dose + ");\n";
      }
    }
    Study study;
    study.input("insert into chemical values (1,'1-1-1');\ninsert into pathway values (1,'p');\n"
                "insert into cohort values (1,1,'a','A','95'),(2,1,'b','B','95'),"
                "(3,1,'c','C','95'),(4,1,'d','D','95'),(5,0,'life','R','lf');\n"
                "insert into cohortpath values (1,1),(2,1),(3,1),(4,1),(5,1);\n"
                "insert into realization values (1,1,1);\n" + doses);
    study.props("insert into HHBenchmark values ('1-1-1','One',1,0.001,0.001,1);");
    study.ed("insert into ED_data values (1,'A','95',100,2),(1,'B','95',100,4),"
             "(1,'C','95',100,6),(1,'D','95',100,70);");
    const auto r = study.run();
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<std::string, double>> cancer, hazard, margins;
    for (const Window& w : windows) {
      const std::string year = std::to_string(first + w.offset);
      const std::string key = "1," + std::to_string(w.cohort) + "," + year + ",1,1,1";
      cancer.push_back({key, w.sum * 0.001 * kYearFraction / w.divisor});
      hazard.push_back({key, w.largest});
      if (w.margin >= 0) {
        margins.push_back({"1," + std::to_string(w.cohort) + "," + year + ",1,1", w.margin});
      }
    }
    expect_rows(study.rows(kCancerRows), cancer, "cancer_risk");
    expect_rows(study.rows(kNoncancerRows), hazard, "noncancer_risk");
    expect_rows(study.rows("select MC_iteration, cohort_num, year_num, VE_num, chemical_num, "
                           "BM_MOE from MOE order by recnum"),
                margins, "MOE");
  }
}

TEST(CohortRun, AMissingDoseRowIsADoseOf0AndTheRunSaysSo) {
  // Adults of ED 3 over time steps 1 to 5, three iterations with the same doses. Chemical 1 has a
  // row at every step; chemical 2 starts at step 3, chemical 3 lacks step 3. Pathway 2, which no
  // cohort takes, and chemical 4, which has no benchmark, lack steps too but are not read.
  std::string doses;
  for (int i = 1; i <= 3; ++i) {
    doses += add_rows(i, 1, 1, 1, 1, 1, 5, "0.001") + add_rows(i, 1, 2, 1, 1, 3, 3, "0.003") +
             add_rows(i, 1, 2, 1, 1, 4, 4, "0.004") + add_rows(i, 1, 2, 1, 1, 5, 5, "0.005") +
             add_rows(i, 1, 3, 1, 1, 1, 2, "0.001") + add_rows(i, 1, 3, 1, 1, 4, 5, "0.001") +
             add_rows(i, 2, 1, 1, 1, 2, 5, "0.001") + add_rows(i, 1, 4, 1, 1, 2, 5, "0.001");
  }
  Study study;
  study.input("insert into chemical values (1,'1-1-1'),(2,'2-2-2'),(3,'3-3-3'),(4,'4-4-4');\n"
              "insert into pathway values (1,'p'),(2,'q');\n"
              "insert into cohort values (1,1,'farmers','A','95'),(2,1,'gardeners','B','95');\n"
              "insert into cohortpath values (1,1),(2,1);\n"
              "insert into realization values (1,1,1),(2,2,2),(3,3,3);\n" + doses);
  study.props("insert into HHBenchmark values ('1-1-1','One',1,0.001,0,0),"
              "('2-2-2','Two',1,0.001,0,0),('3-3-3','Three',1,0.001,0,0);");
  study.ed("insert into ED_data values (1,'A','95',100,3),(1,'B','95',100,3);");
  const auto r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Each series counted once, whichever cohorts read it: chemicals 2 and 3 of three iterations.
  const std::string warning =
      "Warning: 6 dose series of ADDresults have no row at some time steps from the table's "
      "first, 1, to its last, 5: the run takes a missing row as a dose of 0, and windows start at "
      "time step 1 whatever step a series starts at. Monte Carlo = 1, pathway = 1, chemical = 2, "
      "Volume Element = 1 (time steps 1-2); Monte Carlo = 1, pathway = 1, chemical = 3, Volume "
      "Element = 1 (time step 3); Monte Carlo = 2, pathway = 1, chemical = 2, Volume Element = 1 "
      "(time steps 1-2); Monte Carlo = 2, pathway = 1, chemical = 3, Volume Element = 1 (time "
      "step 3); Monte Carlo = 3, pathway = 1, chemical = 2, Volume Element = 1 (time steps 1-2); "
      "and 1 more.\n";
  EXPECT_EQ(qt::occurrences(r.err, warning), 1u) << r.err;
  EXPECT_EQ(qt::occurrences(r.err, "Warning"), 1u) << r.err;

  // Windows at steps 1, 2 and 3 for every chemical, a missing row a dose of 0: chemical 2 sums
  // 0 + 0 + 0.003, 0 + 0.003 + 0.004 and 0.003 + 0.004 + 0.005, its largest doses 0.003, 0.004 and
  // 0.005; chemical 3 sums 0.002 in each window, its largest dose 0.001. Slope factor 1, reference
  // dose 0.001, D = 70.
  const char* const rows_of_farmers =
      " where MC_iteration = 1 and cohort_num = 1 and chemical_num > 1 order by recnum";
  std::vector<std::pair<std::string, double>> cancer, hazard;
  const std::pair<int, std::array<double, 3>> sums[] = {{2, {0.003, 0.007, 0.012}},
                                                        {3, {0.002, 0.002, 0.002}}};
  const std::pair<int, std::array<double, 3>> largest[] = {{2, {3, 4, 5}}, {3, {1, 1, 1}}};
  for (int c = 0; c < 2; ++c) {
    for (int t = 1; t <= 3; ++t) {
      const std::string key = "1,1," + std::to_string(t) + ",1,1," + std::to_string(sums[c].first);
      cancer.push_back({key, sums[c].second[t - 1] * kYearFraction / 70});
      hazard.push_back({key, largest[c].second[t - 1]});
    }
  }
  expect_rows(study.rows(std::string("select MC_iteration, cohort_num, year_num, VE_num, "
                                     "pathway_num, chemical_num, risk_value from cancer_risk") +
                         rows_of_farmers),
              cancer, "cancer_risk");
  expect_rows(study.rows(std::string("select MC_iteration, cohort_num, year_num, VE_num, "
                                     "pathway_num, chemical_num, risk_value from noncancer_risk") +
                         rows_of_farmers),
              hazard, "noncancer_risk");
}

TEST(CohortRun, DefaultAndProbabilisticExposureDurations) {
  // Three iterations; an adult cohort whose ED type asks for random exposure durations.
  const std::string input =
      "insert into chemical values (1,'1-1-1');\ninsert into pathway values (1,'p');\n"
      "insert into cohort values (1,1,'adults','A','PROB');\ninsert into cohortpath values (1,1);\n"
      "insert into realization values (1,1,1),(2,2,2),(3,3,3);\n" +
      add_rows(1, 1, 1, 1, 1, 1, 3, "0.001") + add_rows(2, 1, 1, 1, 1, 1, 3, "0.001") +
      add_rows(3, 1, 1, 1, 1, 1, 3, "0.001");
  {
    SCOPED_TRACE("default");
    Study study;
    // Lifetime cohorts too take the type 95: the one of age code 4 starts at 3 rather than 1, and
    // the one of age code 1, left out without "default=true", is kept.
    study.input(input + "insert into cohort values (2,4,'child for life','C','lf'),"
                        "(3,1,'adult for life','D','LF');\n"
                        "insert into cohortpath values (2,1),(3,1);");
    study.props("insert into HHBenchmark values ('1-1-1','One',1,0,0,0);");
    study.ed("insert into ED_data values (1,'A','95',100,2),(1,'C','95',100,2),"
             "(1,'D','95',100,2);");
    const auto r = study.run("single timestep=false\ndefault=True\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "Warning")) << r.err;
    EXPECT_EQ(study.rows("select cohort_num, cohort_age, ED_type from cohort order by cohort_num"),
              (Rows{{"1", "20", "95"}, {"2", "3", "95"}, {"3", "20", "95"}}));
    EXPECT_EQ(study.rows("select MC_iteration, ED_tag from MonteCarlo order by MC_iteration"),
              (Rows{{"1", "1"}, {"2", "1"}, {"3", "1"}}));
    // ED 2 over steps 1-3: two windows an iteration, for each adult cohort (the child's ages have
    // no doses).
    EXPECT_EQ(study.rows("select cohort_num, count(*) from cancer_risk group by cohort_num "
                         "order by cohort_num"),
              (Rows{{"1", "6"}, {"3", "6"}}));
  }
  {
    SCOPED_TRACE("prob");
    Study study;
    study.input(input);
    study.props("insert into HHBenchmark values ('1-1-1','One',1,0,0,0);");
    // Every tag of 1 to 9999 has a residency period of 1 + tag mod 3 years.
    study.ed("set max_recursive_iterations = 10000;\n"
             "insert into ED_data select n, 'A', 'prob', 100, 1 + n % 3 from (with recursive "
             "s(n) as (select 1 union all select n + 1 from s where n < 9999) select n from s) x;");
    const auto r = study.run();
    ASSERT_EQ(r.status, 0) << r.err;
    const Rows tags = study.rows("select MC_iteration, ED_tag from MonteCarlo order by "
                                 "MC_iteration");
    ASSERT_EQ(tags.size(), 3u);
    for (const auto& row : tags) {
      const int tag = std::stoi(row[1]);
      EXPECT_GE(tag, 1);
      EXPECT_LE(tag, 9999);
      // ED 1 + tag mod 3 over steps 1-3 gives 3 - ED + 1 windows.
      EXPECT_EQ(study.value("select count(*) from cancer_risk where MC_iteration = " + row[0]),
                std::to_string(3 - tag % 3))
          << "tag " << tag;
    }
  }
}

TEST(CohortRun, SetUpSkipsNumbersItsTablesCannotHold) {
  Study study;
  study.input("insert into chemical values (200,'200-0-0'),(201,'201-0-0');\n"
              "insert into pathway values (35,'last'),(36,'too high');\n"
              "insert into cohort values (52,1,'adults','A','95');\n"
              "insert into cohortpath values (52,35),(52,36);\n"
              "insert into realization values (1,1,1);\n" +
              add_rows(1, 35, 200, 1, 1, 1, 2, "0.001"));
  study.props("insert into HHBenchmark values ('200-0-0','Last',1,0,0,0),"
              "('201-0-0','Beyond',1,0,0,0);");
  study.ed("insert into ED_data values (1,'A','95',100,2);");
  const auto r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Too many chemicals.\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "Pathway number 36 too high - skipped.\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "Path specified is greater than 35\n")) << r.err;
  EXPECT_EQ(study.rows("select chemical_num, ChemName from chemicals"), (Rows{{"200", "Last"}}));
  EXPECT_EQ(study.rows("select path_num from pathway"), (Rows{{"35"}}));
  EXPECT_EQ(study.rows("select cohort_num, path_num from cohortpath"), (Rows{{"52", "35"}}));
  EXPECT_EQ(study.value("select count(*) from cancer_risk where cohort_num = 52 and "
                        "pathway_num = 35 and chemical_num = 200"),
            "1");
}

TEST(CohortRun, FailuresEndTheRunAndKeepTheRowsBeforeThem) {
  // Cohort 0 always works and writes its two rows first; cohort 1 or the data make the failure.
  const std::string base =
      "insert into chemical values (1,'1-1-1');\ninsert into pathway values (1,'p'),(2,'q');\n"
      "insert into cohortpath values (0,1),(1,1);\ninsert into realization values (1,1,1);\n" +
      add_rows(1, 1, 1, 1, 1, 1, 3, "0.001");
  struct Case {
    const char* name;
    std::string input;
    std::string ed_rows;
    std::string options;
    std::string message;
    int cancer_rows;  // rows that stay
  };
  const std::string options = "single timestep=false\ndefault=false\n";
  const Case cases[] = {
      // The message names the row looked for: the cohort's types, the tag, its start age.
      {"no residency period for cohort 1",
       base + "insert into cohort values (0,1,'a','A','95'),(1,4,'b','B','95');",
       "insert into ED_data values (1,'A','95',100,2),(1,'B','95',2,5);", options,
       "Error reading exposure duration for cohort 1, iteration 1. No ED_data row for this "
       "cohort. Cohort 1 (b), cohort_type 'B', ED_type '95': no row of ED_tag 1 with an end_age "
       "of 3 (its start age) or more.\n",
       2},
      // "default=true" looks for "95", whatever the cohort's own ED type.
      {"no residency period of ED type 95 under default=true",
       base + "insert into cohort values (0,1,'a','A','95'),(1,1,'b','B','prob');",
       "insert into ED_data values (1,'A','95',100,2),(1,'B','prob',100,2);",
       "single timestep=false\ndefault=true\n",
       "Error reading exposure duration for cohort 1, iteration 1. No ED_data row for this "
       "cohort. Cohort 1 (b), cohort_type 'B', ED_type '95' (every cohort's with "
       "\"default=true\"): no row of ED_tag 1 with an end_age of 20 (its start age) or more.\n",
       2},
      {"an adult of 20 for 82 years",
       base + "insert into cohort values (0,1,'a','A','95'),(1,1,'b','B','95');",
       "insert into ED_data values (1,'A','95',100,2),(1,'B','95',100,82);", options,
       "Age too large: 101. Cohort 1 (b), cohort_type 'B', ED_type '95', ED 82 years: a window "
       "from its start age 20 reaches age 101, past the last age of the adult group, 100.\n",
       2},
      {"an age code outside 0 to 4",
       base + "insert into cohort values (0,1,'a','A','95'),(1,1,'b','B','95');\n"
              "insert into cohortpath values (1,2);\ninsert into ADDresults values "
              "(1,2,1,1,7,1,0.001);",
       "insert into ED_data values (1,'A','95',100,2),(1,'B','95',100,2);", options,
       "Error reading ADD values for Monte Carlo = 1, pathway = 2, chemical = 1, Volume Element "
       "= 1. age_group code 7 is outside 0 to 4\n",
       4},
      {"a volume element that the results cannot hold",
       base + "insert into cohort values (0,1,'a','A','95');\ninsert into cohortpath values "
              "(0,2);\ninsert into ADDresults values (1,2,1,-1,1,1,0.001);",
       "insert into ED_data values (1,'A','95',100,2);", options,
       "Error writing cancer results to output database. Out of range value for column 'VE_num'",
       2},
      {"an exposure duration below one year",
       base + "insert into cohort values (0,1,'a','A','95'),(1,1,'b','B','95');",
       "insert into ED_data values (1,'A','95',100,2),(1,'B','95',100,0);", options,
       "Error reading exposure duration for cohort 1, iteration 1. ED_cancer_value 0 is below 1 "
       "year.\n",
       2},
      {"a negative exposure duration",
       base + "insert into cohort values (0,1,'a','A','95'),(1,1,'b','B','95');",
       "insert into ED_data values (1,'A','95',100,2),(1,'B','95',100,-3);", options,
       "Error reading exposure duration for cohort 1, iteration 1. ED_cancer_value -3 is below 1 "
       "year.\n",
       2},
      // The run has 53 cohort slots, numbered 0 to 52.
      {"a cohort numbered past the slots",
       base + "insert into cohort values (0,1,'a','A','95'),(53,1,'b','A','95'),"
              "(60,1,'c','A','95');",
       "insert into ED_data values (1,'A','95',100,2);", options,
       "Cohort number 53 of the ingestion database is outside 0 to 52.\n", 0},
      {"a negative cohort number",
       base + "insert into cohort values (0,1,'a','A','95'),(-1,1,'b','A','95');",
       "insert into ED_data values (1,'A','95',100,2);", options,
       "Cohort number -1 of the ingestion database is outside 0 to 52.\n", 0},
      {"no realization", base + "insert into cohort values (0,1,'a','A','95');\n"
                                "delete from realization;",
       "insert into ED_data values (1,'A','95',100,2);", options,
       "Error reading realization tags from ingestion database. ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Study study;
    study.input(c.input);
    study.props("insert into HHBenchmark values ('1-1-1','One',1,0,0,0);");
    if (!c.ed_rows.empty()) study.ed(c.ed_rows);
    const auto r = study.run(c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(study.value("select count(*) from cancer_risk"), std::to_string(c.cancer_rows));
    EXPECT_EQ(study.value("select count(*) from times where endtime is null"), "1");
  }
}

TEST(CohortRun, AStatementThatWaitsTooLongForALockIsNamed) {
  // Another session holds a table that the run reads; the check of the run's inputs waits a second
  // for it, before anything is replaced, and names its statement.
  const std::string waited =
      "Lock wait timeout exceeded; try restarting transaction (the statement that waited: ";
  // The check reads every column the run reads there.
  const struct {
    const char* table;
    const char* columns;
    bool residency;  // of the residency period database, else of the input
    std::string message;
  } cases[] = {
      {"ED_data", "`ED_cancer_value`, `ED_tag`, `cohort_type`, `ED_type`, `end_age`", true,
       "Error connecting to residency period database. " + waited},
      {"breastmilk", "`real_num`, `cohort_num`, `chemical_num`, `VE_num`, `time_step`, `infantADD`",
       false, "Error opening ingestion database. " + waited},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    Study study;
    fill_complete_study(study);
    ASSERT_EQ(study.run().status, 0);
    const auto before = study.checksums();
    const std::string database = c.residency ? study.ed_name() : study.input_name();
    mysqlpp::Connection holder(true);
    qt::connect(holder, database);
    qt::query_rows(holder, std::string("lock tables ") + c.table + " write");
    const auto r = study.run_control(kOverwrite + study.control(),
                                     qt::lock_wait_env((study.work() / "short_wait").string(), 1));
    qt::query_rows(holder, "unlock tables");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message + "select /* read check */ " + c.columns + " from `" +
                                    database + "`.`" + c.table +
                                    "` limit 0)\nThe risk ingestion database " +
                                    study.output_name() + " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(study.checksums(), before);
  }
}

TEST(CohortRun, TheInputLineMayComeBeforeTheResultsLine) {
  // The existence check of the results database leaves the input connection alone, so this order
  // works as well as the other one.
  Study study;
  study.input("insert into chemical values (1,'50-00-1');\n"
              "insert into pathway values (1,'soil ingestion');\n"
              "insert into cohort values (1, 1, 'adults', 'A', '95');\n"
              "insert into cohortpath values (1, 1);\n"
              "insert into realization values (1, 11, 1);\n" +
              add_rows(1, 1, 1, 1, 1, 1, 3, "0.004"));
  study.props("insert into HHBenchmark values ('50-00-1','Formaldehyde',0.5,0.01,2,1);");
  study.ed("insert into ED_data values (1,'A','95',100,2);");
  const auto r = study.run("single timestep=false\ndefault=false\n", true);
  ASSERT_EQ(r.status, 0) << r.err;
  // Windows at steps 1 and 2, each the larger dose 0.004 over the reference dose 0.01.
  expect_rows(study.rows(kNoncancerRows), {{"1,1,1,1,1,1", 0.4}, {"1,1,2,1,1,1", 0.4}},
              "noncancer_risk");
}

TEST(CohortRun, AnInputTheRunCannotReadLeavesThePreviousResultsAsTheyWere) {
  // A complete run, then one that lacks an input it would read only after replacing the results:
  // a table or a column gone, one of which it needs a row empty, time steps its tables cannot
  // hold, a line of the control file missing or naming no database. Refused before the drop,
  // every table of the previous results as it was.
  const std::string lacks = "The database %in holds no table ";
  struct Case {
    std::string what;
    std::string input, props, ed;  // statements on each database after the complete run
    std::string line;              // a line of the control file, %in, %props or %ed in it ...
    std::string instead;           // ... and what stands there instead ("^": it moves first)
    std::string message;           // %in, %props, %ed: the databases' names
  };
  const Case cases[] = {
      {"no chemical table", "drop table chemical", "", "", "", "",
       "Error selecting chemical list from ingestion database. " + lacks + "chemical."},
      {"no pathway table", "drop table pathway", "", "", "", "",
       "Error reading pathways from input database. " + lacks + "pathway."},
      {"no cohort table", "drop table cohort", "", "", "", "",
       "Error opening ingestion database. " + lacks + "cohort."},
      {"no cohortpath table", "drop table cohortpath", "", "", "", "",
       "Error opening ingestion database. " + lacks + "cohortpath."},
      {"no ADDresults table", "drop table ADDresults", "", "", "", "",
       "Error reading min/max Monte Carlo iteration numbers from ingestion database. " + lacks +
           "ADDresults."},
      {"no row in ADDresults", "delete from ADDresults", "", "", "", "",
       "Error reading min/max Monte Carlo iteration numbers from ingestion database. ADDresults "
       "holds no rows."},
      // The run's dose tables hold time steps 0 to 200.
      {"a time step above 200", "insert into ADDresults values (1,1,1,1,1,201,0.001)", "", "", "",
       "", "Time steps of ADDresults run from 1 to 201; the ingestion run handles time steps 0 to "
           "200."},
      {"a time step below 0", "insert into ADDresults values (1,1,1,1,1,-1,0.001)", "", "", "", "",
       "Time steps of ADDresults run from -1 to 3; the ingestion run handles time steps 0 to 200."},
      // A column that a statement after the drop would name.
      {"no ED_type column in cohort", "alter table cohort drop column ED_type", "", "", "", "",
       "Error opening ingestion database. The table cohort of %in holds no column ED_type."},
      {"no infantADD column in breastmilk", "alter table breastmilk drop column infantADD", "",
       "", "", "", "Error opening ingestion database. The table breastmilk of %in holds no column "
                   "infantADD."},
      {"no benchmark columns", "",
       "alter table HHBenchmark drop column ChemBM, drop column ChemRFD", "", "", "",
       "Error opening chemical properties database. The table HHBenchmark of %props holds no "
       "columns ChemBM and ChemRFD."},
      {"no ED_cancer_value column in ED_data", "", "",
       "alter table ED_data drop column ED_cancer_value", "", "",
       "Error connecting to residency period database. The table ED_data of %ed holds no column "
       "ED_cancer_value."},
      {"no realization table", "drop table realization", "", "", "", "",
       "Error reading realization tags from ingestion database. " + lacks + "realization."},
      {"no breastmilk table", "drop table breastmilk", "", "", "", "",
       "Error opening ingestion database. " + lacks + "breastmilk."},
      {"no HHBenchmark table", "", "drop table HHBenchmark", "", "", "",
       "Error opening chemical properties database. The database %props holds no table "
       "HHBenchmark."},
      {"no ED_data table", "", "", "drop table ED_data", "", "",
       "Error connecting to residency period database. The database %ed holds no table "
       "ED_data."},
      {"no single timestep line", "", "", "", "single timestep=false\n", "",
       "Error retrieving single timestep data from ingestion control file."},
      {"no default line", "", "", "", "default=false\n", "",
       "Error retrieving default data from ingestion control file."},
      {"no ED database line", "", "", "", "ED database=%ed\n", "",
       "ED database not specified in control file. No \"ED database\" line."},
      {"an empty ED database line", "", "", "", "ED database=%ed\n", "ED database=\n",
       "ED database not specified in control file. The value is empty."},
      {"an ED database line that names no database", "", "", "", "ED database=%ed\n",
       "ED database=%ed_gone\n",
       "Error connecting to residency period database. Unknown database '%ed_gone'"},
      // Read before the switch, the input line opens nothing.
      {"the input line before the switch", "", "", "", "cohort database=%in\n", "^",
       "Error selecting chemical list from ingestion database. No \"cohort database\" line was "
       "read while the ingestion run was switched on."},
      {"no chemical properties line", "", "", "", "chemical properties database=%props\n", "",
       "Error opening chemical properties database. No \"chemical properties database\" line "
       "was read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Study study;
    fill_complete_study(study);
    ASSERT_EQ(study.run().status, 0);
    const auto before = study.checksums();
    const auto named = [&](std::string text) {
      for (const auto& [mark, name] : {std::pair<std::string, std::string>{"%in", study.input_name()},
                                       {"%props", study.props_name()},
                                       {"%ed", study.ed_name()}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
          text.replace(at, mark.size(), name);
        }
      }
      return text;
    };
    if (!c.input.empty()) study.input(c.input);
    if (!c.props.empty()) study.props(c.props);
    if (!c.ed.empty()) study.ed(c.ed);
    std::string control = study.control();
    if (!c.line.empty()) {
      const std::string line = named(c.line);
      ASSERT_NE(control.find(line), std::string::npos) << control;
      control.replace(control.find(line), line.size(), c.instead == "^" ? "" : named(c.instead));
      if (c.instead == "^") control = line + control;
    }
    const auto r = study.run_control(kOverwrite + control);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, named(c.message) + "\nThe risk ingestion database " +
                                    study.output_name() + " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(study.checksums(), before);
  }
}

TEST(CohortRun, ATableTheRunsUserMayNotReadLeavesThePreviousResultsAsTheyWere) {
  // A complete run by the test user, then one by a user of the study's who may make the results
  // and read every input table but one, or only some columns of it, as grants on single tables
  // and columns give it: refused before the drop, naming the table or the columns.
  mysqlpp::Connection admin(true);
  qt::connect(admin);
  const qt::ScratchUser user("hh_reader");
  const struct {
    const char* table;
    const char* message;  // before "User ..."
    int database;         // 0 input, 1 chemical properties, 2 residency period
    std::string columns;  // granted on the table alone, and what the user may not read then
    std::string refused;
  } cases[] = {
      {"cohort", "Error opening ingestion database. ", 0, "", "table"},
      {"breastmilk", "Error opening ingestion database. ", 0, "", "table"},
      {"HHBenchmark", "Error opening chemical properties database. ", 1, "", "table"},
      {"ED_data", "Error connecting to residency period database. ", 2, "", "table"},
      // A grant of some columns: the user may read the table, not all that the run reads there.
      {"HHBenchmark", "Error opening chemical properties database. ", 1, "CAS, ChemName",
       "columns ChemBM, ChemBreastMilkExp, ChemCSF and ChemRFD of the table"},
      {"ADDresults", "Error reading min/max Monte Carlo iteration numbers from ingestion "
                     "database. ", 0, "real_num, pathway_num, chemical_num, VE_num, age_group, "
                                      "time_step", "column ADDresults of the table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.columns);
    Study study;
    fill_complete_study(study);
    ASSERT_EQ(study.run().status, 0);
    const auto before = study.checksums();
    // A table the user may read in each database, so that it may open all of them.
    study.props("create table notes (n int)");
    study.ed("create table notes (n int)");
    const std::string names[] = {study.input_name(), study.props_name(), study.ed_name()};
    qt::exec_script(admin, "revoke all privileges, grant option from " + user.account() + ";\n"
                           "grant all on `" + study.output_name() + "`.* to " + user.account());
    for (const std::string& database : names) {
      for (const auto& row : qt::query_rows(admin, "show tables from `" + database + "`")) {
        // A server that folds names lists them in lower case.
        const bool left_out =
            database == names[c.database] && strcasecmp(row.at(0).c_str(), c.table) == 0;
        if (left_out && c.columns.empty()) continue;
        qt::exec_script(admin, "grant select" + (left_out ? " (" + c.columns + ")" : "") + " on `" +
                                   database + "`.`" + row.at(0) + "` to " + user.account());
      }
    }
    const auto r = study.run_control(kOverwrite + study.control(), user.login());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, std::string(c.message) + "User " + user.name() +
                                    "@localhost may not read the " + c.refused + " " + c.table +
                                    " of " + names[c.database] +
                                    ": it lacks the SELECT privilege there.\nThe risk ingestion "
                                    "database " + study.output_name() + " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(study.checksums(), before);
  }
}

// The bundled sample study (sample/ingestion) in scratch databases, run as its control file runs
// it.
class SampleStudy {
 public:
  SampleStudy() : in_("hh_sample_in"), props_("hh_sample_props"), ed_("hh_sample_ed") {
    const std::string sample = kSampleDir + "/ingestion";
    qt::exec_script_file(in_.conn(), sample + "/demo_cohort.sql");
    qt::exec_script_file(props_.conn(), sample + "/demo_chemprops_ing.sql");
    qt::exec_script_file(ed_.conn(), sample + "/demo_residency.sql");
  }

  void input(const std::string& sql) { qt::exec_script(in_.conn(), sql); }

  qt::ProgramRun run() {
    dir_.write("control.txt", "chemical properties database=" + props_.name() +
                                  "\ningestion=true\nrisk database cohort=" + out_ +
                                  "\ncohort database=" + in_.name() + "\nED database=" +
                                  ed_.name() + "\nsingle timestep=false\ndefault=false\n");
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string());
    qt::connect(out_conn_, out_);
    return r;
  }

  std::string value(const std::string& sql) { return qt::query_value(out_conn_, sql); }

 private:
  qt::ScratchDb in_, props_, ed_;
  std::string out_ = qt::unique_db_name("hh_sample_out");
  qt::DropOnExit drop_{{out_}};
  qt::ScratchDir dir_;
  mysqlpp::Connection out_conn_{true};
};

TEST(CohortRun, TheReadmesWorkedFiguresHoldOnTheSample) {
  // README.md, "What the ingestion run computes and writes": iteration 1, volume element 1,
  // arsenic (chemical 1) and TCDD (chemical 2), each figure with its cohort, pathway and window.
  SampleStudy study;
  const auto r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;
  const struct {
    const char* table;
    const char* where;
    double value;
  } figures[] = {
      // The resident infant's window at 3, pathway 1.
      {"cancer_risk", "cohort_num = 0 and pathway_num = 1 and chemical_num = 1 and year_num = 3",
       8.34247e-05},
      // The adult farmer's first window, pathway 1: 0.00141 x 0.958904 / 70 x 1.5.
      {"cancer_risk", "cohort_num = 2 and pathway_num = 1 and chemical_num = 1 and year_num = 1",
       2.89726e-05},
      // The lifetime resident, pathway 2.
      {"cancer_risk", "cohort_num = 3 and pathway_num = 2 and chemical_num = 1 and year_num = 1",
       1.92452e-04},
      // The adult farmer's first window, pathway 1: 0.00026 / 0.0003.
      {"noncancer_risk",
       "cohort_num = 2 and pathway_num = 1 and chemical_num = 1 and year_num = 1", 0.866667},
      // The farmer's infant, TCDD: 3.4e-10 / 1e-9, then 4e-10 / 1e-9 at 4 and 5.
      {"MOE", "cohort_num = 2 and chemical_num = 2 and year_num = 1", 0.34},
      {"MOE", "cohort_num = 2 and chemical_num = 2 and year_num = 4", 0.4},
      {"MOE", "cohort_num = 2 and chemical_num = 2 and year_num = 5", 0.4},
  };
  for (const auto& f : figures) {
    SCOPED_TRACE(std::string(f.table) + " where " + f.where);
    const std::string value =
        study.value(std::string("select ") +
                    (f.table == std::string("MOE") ? "BM_MOE" : "risk_value") + " from " +
                    f.table + " where MC_iteration = 1 and VE_num = 1 and " + f.where);
    EXPECT_NEAR(std::stod(value), f.value, f.value * 1e-5);
  }
}

TEST(CohortRun, TheSampleWithALifetimeCohortOfAnAdultAgeCodeWarnsOfIt) {
  // The bundled sample study, with a lifetime cohort that begins as an adult (age code 1): a
  // lifetime cohort takes the age code 0 or 4 only, so it is left out of every table, once, said.
  SampleStudy study;
  study.input("insert into cohort values (4, 1, 'Lifelong adult', 'R', 'lf');\n"
              "insert into cohortpath values (4, 2);");
  const auto r = study.run();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string warning =
      "Warning: cohort 4 (Lifelong adult) is left out: its ED_type lf (lifetime) takes the age "
      "code 0 or 4, not 1.\n";
  EXPECT_EQ(qt::occurrences(r.err, warning), 1u) << r.err;
  EXPECT_EQ(qt::occurrences(r.err, "Warning"), 1u) << r.err;
  EXPECT_EQ(study.value("select group_concat(cohort_num order by cohort_num) from cohort"),
            "0,1,2,3");
  for (const char* table : {"cancer_risk", "noncancer_risk", "MOE", "cohortpath"}) {
    EXPECT_EQ(study.value(std::string("select count(*) from ") + table + " where cohort_num = 4"),
              "0")
        << table;
  }
}

TEST(CohortRun, TextsAreCopiedWholeWhereTheInputHoldsLongerOnes) {
  // An ED_type of the 7 characters the data model allows, a 4-character cohort type, a cohort
  // description beyond 190 characters, and a long pathway name, CAS number and chemical name: the
  // risk ingestion database takes each whole in columns as wide as the input's. The server refuses
  // a text longer than its column, which ended the run at the first of them.
  Study study;
  const std::string mix = "50-00-0/75-07-0/107-02-8";
  const std::string desc(300, 'd');
  const std::string path(100, 'p');
  const std::string name(150, 'n');
  study.input("alter table chemical modify CAS varchar(40) not null;\n"
              "alter table pathway modify pathway_desc varchar(100);\n"
              "alter table cohort modify cohort_desc text, modify cohort_type varchar(4);\n"
              "insert into chemical values (1,'" + mix + "');\n"
              "insert into pathway values (1,'" + path + "');\n"
              "insert into cohort values (1, 1, '" + desc + "', 'ADLT', 'rme95th');\n"
              "insert into cohortpath values (1, 1);\n"
              "insert into realization values (1, 11, 1);\n" +
              add_rows(1, 1, 1, 1, 1, 1, 3, "0.004"));
  study.props("alter table HHBenchmark modify CAS varchar(40) not null, modify ChemName "
              "varchar(150);\n"
              "insert into HHBenchmark values ('" + mix + "','" + name + "',0.5,0.01,2,1);");
  study.ed("alter table ED_data modify cohort_type varchar(4) not null;\n"
           "insert into ED_data values (1,'ADLT','rme95th',100,2);");
  const auto r = study.run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(study.rows("select cohort_desc, cohort_type, ED_type from cohort"),
            (Rows{{desc, "ADLT", "rme95th"}}));
  EXPECT_EQ(study.rows("select path_desc from pathway"), (Rows{{path}}));
  EXPECT_EQ(study.rows("select CAS, ChemName from chemicals"), (Rows{{mix, name}}));
  // Each column as wide as its input (a text input of 65535 bytes needs more than a text column in
  // four-byte characters); the kind of the cohort type is kept.
  EXPECT_EQ(study.rows("select table_name, column_name, column_type from "
                       "information_schema.columns where table_schema = database() and "
                       "column_name in ('cohort_desc', 'cohort_type', 'ED_type', 'path_desc', "
                       "'CAS', 'ChemName') order by table_name, ordinal_position"),
            (Rows{{"chemicals", "CAS", "varchar(40)"},
                  {"chemicals", "ChemName", "varchar(150)"},
                  {"cohort", "cohort_desc", "mediumtext"},
                  {"cohort", "cohort_type", "char(4)"},
                  {"cohort", "ED_type", "varchar(7)"},
                  {"pathway", "path_desc", "varchar(100)"}}));
  // ED 2 from the residency row of the long ED_type: windows at steps 1 and 2, each the larger
  // dose 0.004 over the reference dose 0.01.
  expect_rows(study.rows(kNoncancerRows), {{"1,1,1,1,1,1", 0.4}, {"1,1,2,1,1,1", 0.4}},
              "noncancer_risk");
}

}  // namespace
}  // namespace quav
