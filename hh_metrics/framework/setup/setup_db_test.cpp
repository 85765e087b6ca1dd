// The run object's set-up against the throwaway server: run options, residency periods, chemicals
// and reference tables, geography and demography, on small results databases of both models.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>

#include "control_table.h"
#include "db_support.h"
#include "metrics_db.h"
#include "metrics_generator.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;
using Options = std::map<std::string, std::string>;

// Tests that MetricsGenerator::setup reads its run options from a control table, and reads
// chemicals, residency periods, geography and demography from scratch databases on the test
// server, filling both the generator's fields and the reference tables of a fresh risk metrics
// database. The Setup fixture makes three scratch databases per test (risk results, chemical
// properties, residency) from SQL fixtures under kFixtures. OmbrelSetup and PondrelSetup then load
// the results fixture of their model and add the "ed database" row naming the residency database.
// Each call of setup() builds a new metrics database from an option map with changes applied and
// runs setup with standard error captured. Tests then check the returned status, the messages, the
// generator and the written tables, often after editing fixture rows first to reach a case.
const std::string kFixtures = HH_METRICS_FIXTURES;

// One set-up on a fresh risk metrics database whose `control` table holds `options`.
struct SetupRun {
  // Held by pointer so a SetupRun can be moved out of setup() and reassigned (`r = setup(...)`),
  // which makes SetupRun move-only. The value() and rows() queries below run against this
  // database, which the run under test has filled.
  std::unique_ptr<qt::ScratchDb> metrics;
  std::unique_ptr<MetricsGenerator> run;
  // Stays -1 only if setup() never stores the run's result. Tests read 0 as accepted and 1 as
  // refused.
  int status = -1;
  // Everything setup wrote to standard error while it was captured, so tests can compare it whole,
  // by its end, by its start or by a substring.
  std::string err;

  // Both query the metrics database the run wrote. The expectations below show a SQL NULL arriving
  // from rows() as the string "NULL".
  std::string value(const std::string& sql) { return qt::query_value(metrics->conn(), sql); }
  Rows rows(const std::string& sql) { return qt::query_rows(metrics->conn(), sql); }
};

// Flattens source groups into triples of study area, facility and source type, in their order, so
// whole lists compare with one EXPECT_EQ. Under Pondrel the same slots show state, county and a
// third index (0, 1 or 2).
std::vector<std::vector<int>> groups_of(const std::vector<SourceGroup>& groups) {
  std::vector<std::vector<int>> out;
  for (const auto& g : groups)
    out.push_back({g.study_area_id(), g.facility_id(), g.source_type_id()});
  return out;
}

// Gives each chemical group entry as {number, age}. In the shown cases a single chemical appears
// as {chemical number, 0} and a group as {0, group id}, for example {0, 4} for weight of evidence
// 4.
std::vector<std::vector<int>> entries_of(const std::vector<PersonValue>& entries) {
  std::vector<std::vector<int>> out;
  for (const auto& e : entries) out.push_back({e.number(), e.age()});
  return out;
}

// The scratch members are constructed before SetUp runs, so every test starts with three empty
// databases whose names exist from the start.
class Setup : public ::testing::Test {
 protected:
  // An ASSERT in a void SetUp returns at once, so a test with no credentials in the environment
  // stops before any fixture is loaded. The chemical and residency fixtures go in here; the
  // results fixture depends on the model and is left to the subclasses.
  void SetUp() override {
    ASSERT_EQ(credentials_from_env(credentials_), 0);
    qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
    qt::exec_script_file(residency_.conn(), kFixtures + "/residency.sql");
  }

  // Adds to the results database the "ed database" row that hh_risk would have copied in. setup
  // compares it with the "ed database" of the metrics control table, which setup() sets to the
  // same name by default, so the two agree unless a test changes one of them.
  void load_results(const std::string& fixture) {
    qt::exec_script_file(results_.conn(), kFixtures + "/" + fixture);
    insert_control_row(results_.conn(), "ed database", residency_.name());
  }

  // A complete Ombrel option set. Max ages 4, 17, 29, 49 and 69 make bins 0-4, 5-17, 18-29, 30-49
  // and 50-69. Sums are taken over gender and race, aggregation is "none" plus "all", and every
  // residency percentile is off.
  static Options ombrel_options() {
    Options o = {
        {"micro model", "ombrel"},
        {"max age 1", "4"},
        {"max age 2", "17"},
        {"max age 3", "29"},
        {"max age 4", "49"},
        {"max age 5", "69"},
        {"individual percentile", "90"},
        {"individual starting age for agegroups", "median"},
        {"chemical aggregation_none", "true"},
        {"chemical aggregation_organ", "false"},
        {"chemical aggregation_woe", "false"},
        {"chemical aggregation_all", "true"},
        {"gender", "all"},
        {"race", "all"},
        {"individual res_percentile_lifetime", "false"},
        {"rbf", "false"},
        {"prd", "false"},
        {"sci", "false"},
        {"hbf", "false"},
        {"phd", "false"},
        {"analysis year", "each"},
        {"multi aggregate only", "false"},
    };
    // The seven bounds of each kind become "cancer bin n" and "noncancer bin n" for n = 1..7. The
    // top hazard bound, 100, is the one counted in riskbins at the end of the first test.
    const char* cancer[] = {"1e-6", "1e-5", "1e-4", "1e-3", "0.01", "0.1", "1"};
    const char* hazard[] = {"0.1", "0.5", "1", "2", "5", "10", "100"};
    for (int n = 1; n <= 7; ++n) {
      o["cancer bin " + std::to_string(n)] = cancer[n - 1];
      o["noncancer bin " + std::to_string(n)] = hazard[n - 1];
    }
    // With every residency percentile off, no residency periods are read and the lifetime metrics
    // stay off, as the first test expects.
    for (const char* p : {"mean", "median", "75", "90", "95", "99"}) {
      o[std::string("individual res_percentile_") + p] = "false";
    }
    return o;
  }

  // Starts from the Ombrel set, switches the model, adds the Pondrel-only urban/rural switch and
  // removes the Ombrel-only keys. A Pondrel setup that passes with this set therefore shows it
  // never requires those keys.
  static Options pondrel_options() {
    Options o = ombrel_options();
    o["micro model"] = "pondrel";
    o["urban_rural_sum"] = "false";
    for (const char* p : {"mean", "median", "75", "90", "95", "99"}) {
      o.erase(std::string("individual res_percentile_") + p);  // never read for Pondrel
    }
    o.erase("multi aggregate only");
    return o;
  }

  // Options with `changes` applied; an empty value removes the key.
  SetupRun setup(Options options, const Options& changes = {}, qt::ScratchDb* results = nullptr) {
    // Set before the changes are applied, so a test can replace it (for example with another
    // letter case) or blank it. A value of " " is not empty, so it is kept rather than erased.
    options["ed database"] = residency_.name();
    for (const auto& [key, value] : changes) {
      if (value.empty()) {
        options.erase(key);
      } else {
        options[key] = value;
      }
    }
    SetupRun r;
    // A new metrics database on every call, created with the column widths the run starts from;
    // the wide-names test checks how those widths change.
    r.metrics = std::make_unique<qt::ScratchDb>("hhm_setup");
    create_metrics_tables(r.metrics->conn());
    // Options are written in the map's key order, one control row each.
    for (const auto& [key, value] : options) insert_control_row(r.metrics->conn(), key, value);
    // The generator gets the credentials, while the residency database reaches setup only by its
    // name in the control tables. A blank "ed database" accordingly ends in a failed connection.
    r.run = std::make_unique<MetricsGenerator>(credentials_);
    ::testing::internal::CaptureStderr();
    // Lets a test hand in a results database it built and broke for one case, without changing the
    // fixture's results_.
    mysqlpp::Connection& results_conn = results != nullptr ? results->conn() : results_.conn();
    r.status = r.run->setup(results_conn, r.metrics->conn(), chem_.conn());
    // Runs whatever status setup returned, so the capture is always ended and the next call can
    // capture again.
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
  }

  DbCredentials credentials_;
  // Scratch databases of the fixture; tests read their generated names through name() when
  // building expected messages.
  qt::ScratchDb results_{"hhm_res"};
  qt::ScratchDb chem_{"hhm_chem"};
  qt::ScratchDb residency_{"hhm_ed"};
};

// Runs the base SetUp first, so the chemical and residency fixtures exist before the Ombrel
// results and their "ed database" row are loaded.
class OmbrelSetup : public Setup {
 protected:
  void SetUp() override {
    Setup::SetUp();
    load_results("results_ombrel.sql");
  }
};

// Same order as OmbrelSetup, with the Pondrel results fixture.
class PondrelSetup : public Setup {
 protected:
  void SetUp() override {
    Setup::SetUp();
    load_results("results_pondrel.sql");
  }
};

// ---- run options --------------------------------------------------------------------------------

TEST_F(OmbrelSetup, DefaultsAndTheLabelsOfTheOptions) {
  SetupRun r = setup(ombrel_options());
  // An ASSERT here keeps later dereferences of r.run off a run that failed, and prints what the
  // run wrote if it did.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const MetricsGenerator& g = *r.run;
  EXPECT_TRUE(g.model_ombrel);
  EXPECT_FALSE(g.model_pondrel);
  EXPECT_TRUE(g.calc_cancer && g.calc_noncancer);
  EXPECT_FALSE(g.calc_lcr_lt || g.calc_hq_lt || g.calc_pahq || g.calc_sci);
  // The value is 1 although the options never give stat_incidence_nyrs, and it comes with an empty
  // label while "sci" is off.
  EXPECT_EQ(g.stat_incidence_nyrs, 1);
  EXPECT_EQ(g.exposure_years_label, "");
  // Both labels list the five max ages of the options in order.
  EXPECT_EQ(g.agebin_label_c, "cancer age group bin breakpoints (4,17,29,49,69 yrs)");
  EXPECT_EQ(g.agebin_label_nc, "hazard age group bin breakpoints (4,17,29,49,69 yrs)");
  EXPECT_EQ(g.percentile_label_c, "90th% age group averaging");
  EXPECT_EQ(g.percentile_label_nc, "90th% age group averaging");
  EXPECT_EQ(g.percentile_l, "90");
  EXPECT_EQ(g.percentile_nc, "");  // read only for pahq
  // A single blank gender and race 0 stand for the sums over all genders and races, matching the
  // four sum flags.
  EXPECT_EQ(g.genders_c, std::vector<std::string>{" "});
  EXPECT_EQ(g.races_nc, std::vector<int>{0});
  EXPECT_TRUE(g.sum_genders_c && g.sum_genders_nc && g.sum_races_c && g.sum_races_nc);
  EXPECT_EQ(g.year_list, (std::vector<int>{1999, 2002}));  // both tables, sorted, once each
  EXPECT_TRUE(g.res_periods_c.empty() && g.res_periods_nc.empty());

  // The brackets make the stored blank visible, since a bare blank and an empty value would print
  // alike.
  EXPECT_EQ(r.rows("select RType, concat('[', GenderID, ']') from genders order by RType"),
            (Rows{{"C", "[]"}, {"NC", "[]"}}));  // the blank of "all genders", as char(1) keeps it
  EXPECT_EQ(r.rows("select RType, RaceID, RaceDesc, ShortDesc from races order by RType"),
            (Rows{{"C", "0", "sum", "sum"}, {"NC", "0", "sum", "sum"}}));
  EXPECT_EQ(r.rows("select year_num from years order by year_num"), (Rows{{"1999"}, {"2002"}}));
  // Ten rows, which matches five bins, from the five max ages, for each of the two risk types.
  EXPECT_EQ(r.value("select count(*) from agebins"), "10");
  // Exactly one hazard bin row has the top bound of 100.
  EXPECT_EQ(r.value("select count(*) from riskbins where RType = 'NC' and max_value = 100"), "1");
}

TEST_F(OmbrelSetup, OptionValuesAcceptedAndRefused) {
  // Notable cases: "ombrel " with a trailing blank is refused while "OMBREL" passes, so case is
  // ignored but blanks are not. "Mean" and "75" are refused as an individual percentile while
  // "max" passes, and "50" passes once the lifetime percentile is on. A gender of "" erases the
  // key and gives the missing-value message. "EACH" is refused for the analysis year.
  // stat_incidence_nyrs of 0 or -5 is refused only while "sci" is on.
  const struct {
    Options changes;
    int status;
    std::string message;  // the end of standard error
  } cases[] = {
      {{{"micro model", "ombrel "}}, 1, "Micro model must be either ombrel or pondrel.\n"},
      {{{"micro model", "OMBREL"}}, 0, ""},
      {{{"individual percentile", "Mean"}},
       1,
       "Invalid selection for individual percentile, Mean\n"},
      {{{"individual percentile", "75"}}, 1, "Invalid selection for individual percentile, 75\n"},
      {{{"individual percentile", "max"}}, 0, ""},
      {{{"gender", "x"}}, 1, "Invalid selection for gender, x\n"},
      {{{"race", "7"}}, 1, "RaceID not found for 7 from input database. \n"},
      {{{"race", "White"}}, 1, "RaceID not found for White from input database. \n"},
      {{{"individual res_percentile_median", "true"},
        {"individual starting age for agegroups", "mid"}},
       1,
       "Need to select to start aging at either minimum or median of age group. \n"},
      {{{"individual res_percentile_lifetime", "true"}, {"individual percentile", "50"}}, 0, ""},
      // Not "each", and no year in it.
      {{{"analysis year", "EACH"}},
       1,
       "Invalid selection for analysis year, EACH: give each, in lower case, for every year of "
       "the risk results, or a year.\n"},
      {{{"gender", ""}}, 1, "Failed to find value in control file for gender\n"},
      {{{"max age 2", "twelve"}},
       1,
       "Maximum age for bin #2 in control file is not a whole number: twelve\n"},
      // No exposure year gives no cancer case, fewer a negative number of them.
      {{{"sci", "true"}, {"stat_incidence_nyrs", "0"}},
       1,
       "Invalid selection for stat_incidence_nyrs, 0: the cancer incidence needs at least 1 "
       "exposure year.\n"},
      {{{"sci", "true"}, {"stat_incidence_nyrs", "-5"}},
       1,
       "Invalid selection for stat_incidence_nyrs, -5: the cancer incidence needs at least 1 "
       "exposure year.\n"},
      {{{"sci", "false"}, {"stat_incidence_nyrs", "0"}}, 0, ""},  // read only for the incidence
  };
  // Each case gets a fresh run from the full Ombrel set plus its changes.
  for (const auto& c : cases) {
    SetupRun r = setup(ombrel_options(), c.changes);
    // Names only the first change in key order. For the lifetime case "individual percentile"
    // sorts before "individual res_percentile_lifetime", so the label reads "individual
    // percentile=50".
    const std::string where = c.changes.begin()->first + "=" + c.changes.begin()->second;
    EXPECT_EQ(r.status, c.status) << where << "\n" << r.err;
    if (c.status != 0) {
      // Without this check, err.size() - message.size() would wrap around as an unsigned value and
      // substr would throw. Because it is an ASSERT, the first short message also ends the
      // remaining cases.
      ASSERT_GE(r.err.size(), c.message.size()) << where;
      // Only the end is compared, so any earlier warnings on standard error do not matter.
      EXPECT_EQ(r.err.substr(r.err.size() - c.message.size()), c.message) << where << "\n" << r.err;
    }
  }
}

TEST_F(OmbrelSetup, GendersRacesAndYearsByOption) {
  // "Each" in capitals is accepted for gender, unlike the analysis year, which must be written
  // "each" in lower case.
  SetupRun r = setup(ombrel_options(), {{"gender", "Each"}, {"race", "each"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // The run's own lists keep the order M then F, while the SQL below sorts the rows
  // alphabetically.
  EXPECT_EQ(r.run->genders_c, (std::vector<std::string>{"M", "F"}));
  EXPECT_EQ(r.run->genders_nc, (std::vector<std::string>{"M", "F"}));
  EXPECT_FALSE(r.run->sum_genders_c || r.run->sum_races_nc);
  // The race list follows the fixture's Races table, which has no race 3.
  EXPECT_EQ(r.run->races_c, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(r.rows("select RType, GenderID from genders order by RType, GenderID"),
            (Rows{{"C", "F"}, {"C", "M"}, {"NC", "F"}, {"NC", "M"}}));
  // The quotes in "Pacific 'Isl'" check that names with quotes survive the copy into the metrics
  // tables.
  EXPECT_EQ(r.rows("select RaceID, RaceDesc, ShortDesc from races where RType = 'NC' order by "
                   "RaceID"),
            (Rows{{"1", "White", "W"}, {"2", "Black", "B"}, {"4", "Pacific 'Isl'", "P"}}));

  // A leading blank and trailing letters around a year are accepted, and the year 2001 is kept
  // although neither risk table has rows for it. Reassigning r releases the previous run.
  r = setup(ombrel_options(), {{"gender", "F"}, {"race", "2"}, {"analysis year", " 2001x"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.run->genders_c, std::vector<std::string>{"F"});
  EXPECT_EQ(r.run->races_c, std::vector<int>{2});
  EXPECT_EQ(r.run->year_list, std::vector<int>{2001});
  EXPECT_EQ(r.rows("select RType, RaceID, RaceDesc from races order by RType"),
            (Rows{{"C", "2", "Black"}, {"NC", "2", "Black"}}));

}

TEST_F(OmbrelSetup, RaceEachWithoutRacesChangesToTheSum) {
  // Empties the races of the results fixture, so "Each" has nothing to split by.
  qt::query_rows(results_.conn(), "delete from Races");
  SetupRun r = setup(ombrel_options(), {{"race", "Each"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Not an error: status stays 0 and the run falls back to the race sum with one message.
  EXPECT_EQ(r.err, "No races read from input database. Changing to sum.\n");
  EXPECT_EQ(r.run->races_c, std::vector<int>{0});
  EXPECT_TRUE(r.run->sum_races_c && r.run->sum_races_nc);
  EXPECT_EQ(r.value("select RaceDesc from races where RType = 'C'"), "sum");
}

TEST_F(OmbrelSetup, EachYearWithoutRowsIsRefused) {
  // With "analysis year" set to "each", years come only from these two tables, so emptying both
  // leaves no year at all.
  qt::exec_script(results_.conn(), "delete from cancer_risk;\ndelete from noncancer_risk;");
  SetupRun r = setup(ombrel_options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "No years in database. \n");
}

TEST_F(OmbrelSetup, IncidenceYearsLabel) {
  // One year takes the singular and five the plural. "TRUE" in capitals turns "sci" on.
  for (const auto& [years, label] : std::vector<std::pair<std::string, std::string>>{
           {"1", "1 exposure year"}, {"5", "5 exposure years"}}) {
    SetupRun r = setup(ombrel_options(), {{"sci", "TRUE"}, {"stat_incidence_nyrs", years}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.run->exposure_years_label, label);
  }
}

// ---- residency periods --------------------------------------------------------------------------

TEST_F(OmbrelSetup, ResidencyPeriodsAtTheMedianAgesOfTheBins) {
  // Bins 0-4, 5-17, 18-29, 30-49, 50-69: their median ages, with halves rounded up, are 2, 11,
  // 24, 40 and 60.
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_median", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Selecting any residency percentile turns on the lifetime cancer and hazard metrics.
  EXPECT_TRUE(r.run->calc_lcr_lt && r.run->calc_hq_lt);
  EXPECT_TRUE(r.run->start_median_c && r.run->start_median_nc);
  const int ages[] = {2, 11, 24, 40, 60};
  const int years[] = {11, 12, 13, 14, 15};  // the "50" rows of the fixture
  ASSERT_EQ(r.run->res_periods_c.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const ResidencyPeriod& p = r.run->res_periods_c[i];
    EXPECT_EQ(p.percentile(), "50");
    // Periods follow the bin order, with agebin_index 0 to 4 and one period per bin for this
    // single percentile.
    EXPECT_EQ(p.agebin_index, i);
    EXPECT_EQ(p.start_age, ages[i]);
    EXPECT_EQ(p.res_per, years[i]);
  }
  // Only the selected percentile appears in the label, written as "50th%".
  EXPECT_EQ(r.run->res_percentile_label_c, "50th%");
}

TEST_F(OmbrelSetup, ResidencyPercentilesInTheirOrderFromTheOneResidencyDatabase) {
  // The cancer periods come from hh_metrics' own "ed database", the hazard periods from the one
  // the risk results were made with: one database, named here in another letter case, which the
  // server folds.
  qt::ScratchDb other("hhm_ed2");
  // The same residency rows go into the second database, then gain 100 years each, so every period
  // read shows which database it came from.
  qt::exec_script_file(other.conn(), kFixtures + "/residency.sql");
  qt::query_rows(other.conn(), "update res_period set res_per = res_per + 100");
  qt::query_rows(results_.conn(), "update control set control_value = '" + other.name() +
                                      "' where control_info = 'ed database'");
  // The metrics control table names the second database in upper case and the results control
  // table names it as created. The test relies on the server folding names, so the two count as
  // one.
  std::string upper = other.name();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The percentiles are switched on in no particular order; the labels and lists still come out as
  // mean, 50, 95.
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_95", "true"},
                                        {"individual res_percentile_mean", "TRUE"},
                                        {"individual res_percentile_median", "true"},
                                        {"individual starting age for agegroups", "min"},
                                        {"ed database", upper}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.run->start_min_c && r.run->start_min_nc);
  EXPECT_EQ(r.run->res_percentile_label_c, "mean, 50th%, 95th%");
  EXPECT_EQ(r.run->res_percentile_label_nc, "mean, 50th%, 95th%");
  // 15 periods = 3 percentiles × 5 bins. Period i is percentile i / 5 in the order mean, 50, 95,
  // bin i % 5. For example index 11 is the 95th percentile, bin 1, starting at age 5.
  ASSERT_EQ(r.run->res_periods_c.size(), 15u);
  ASSERT_EQ(r.run->res_periods_nc.size(), 15u);
  // The lowest ages of the bins: 0, 5, 18, 30, 50.
  const struct {
    int index;
    const char* percentile;
    int start_age, years;  // in the fixture
  } expected[] = {{0, "mean", 0, 6}, {3, "mean", 30, 8}, {5, "50", 0, 11},
                  {9, "50", 50, 14}, {11, "95", 5, 31},  {14, "95", 50, 34}};
  for (const auto& e : expected) {
    EXPECT_EQ(r.run->res_periods_c[e.index].percentile(), e.percentile);
    EXPECT_EQ(r.run->res_periods_c[e.index].start_age, e.start_age);
    // The +100 on both lists shows that cancer and hazard periods were read from the second
    // database, named in two letter cases.
    EXPECT_EQ(r.run->res_periods_c[e.index].res_per, e.years + 100);
    EXPECT_EQ(r.run->res_periods_nc[e.index].res_per, e.years + 100);
  }
}

TEST_F(OmbrelSetup, TwoResidencyDatabasesAreRefusedAndNamed) {
  // hh_metrics' file names the fixture's database, hh_risk's another: one study would get two
  // residencies, cancer from one and hazard from the other.
  qt::ScratchDb other("hhm_ed2");
  qt::exec_script_file(other.conn(), kFixtures + "/residency.sql");
  // Only the results side is pointed at the second database; the metrics side keeps residency_.
  qt::query_rows(results_.conn(), "update control set control_value = '" + other.name() +
                                      "' where control_info = 'ed database'");
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_mean", "true"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Two residency percentile databases are named: \"ed database\" is " +
                       residency_.name() +
                       " in hh_metrics' control file (the cancer residency periods) and " +
                       other.name() +
                       " in the control table of the risk results database " + results_.name() +
                       ", copied from hh_risk's control file (the hazard residency periods). "
                       "Name the same database in both.\n");
  // The hazard periods are left unread once the two names disagree.
  EXPECT_TRUE(r.run->res_periods_nc.empty());
}

// Registered twice: on the test server, which folds database names (lower_case_table_names=1),
// and on one that tells "Res" from "res" (lower_case_table_names=0, the default on Linux).
TEST_F(OmbrelSetup, TwoEdDatabaseNamesAreComparedAsTheServerComparesDatabaseNames) {
  std::string upper = residency_.name();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A value of "0" means the server tells database names apart by letter case.
  const bool case_sensitive =
      qt::query_value(results_.conn(), "select @@lower_case_table_names") == "0";
  // Drops the upper-case database at scope end, and only when this test created it.
  qt::DropOnExit drop(case_sensitive ? std::vector<std::string>{upper}
                                     : std::vector<std::string>{});
  if (case_sensitive) {
    // A database of its own, with the same residencies.
    qt::query_rows(results_.conn(), "create database `" + upper + "`");
    // A MySQL++ connection with exceptions turned on, so a failed connect or script stops the test
    // instead of going unnoticed.
    mysqlpp::Connection conn(true);
    qt::connect(conn, upper);
    qt::exec_script_file(conn, kFixtures + "/residency.sql");
  }
  qt::query_rows(results_.conn(), "update control set control_value = '" + upper +
                                      "' where control_info = 'ed database'");
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_mean", "true"}});
  // On a case-sensitive server the upper-case name is a different database and the run is refused.
  // On a folding server both names reach the fixture's database and setup passes.
  if (case_sensitive) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Two residency percentile databases are named: \"ed database\" is " +
                         residency_.name() +
                         " in hh_metrics' control file (the cancer residency periods) and " +
                         upper + " in the control table of the risk results database " +
                         results_.name() +
                         ", copied from hh_risk's control file (the hazard residency periods). "
                         "Name the same database in both.\n");
  } else {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.run->res_periods_nc.size(), 5u);
  }
}

TEST_F(OmbrelSetup, PeriodsOfNoYearsAreKeptForTheHazardBinsAndTheCancerSums) {
  // People who start in bin 4 (at 50) stay 0 years at the mean: the hazard tables have no average
  // for them (a division by 0 years), but the hazard-bin tables keep their seven rows of the
  // period; their cancer risk is a sum over no years, 0.
  qt::query_rows(residency_.conn(),
                 "update res_period set res_per = 0 where percentile = 'mean' and beg_age = 40");
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_mean", "true"},
                                        {"individual starting age for agegroups", "min"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the hazard side reports a 0-year period; the cancer side keeps its period without a word.
  EXPECT_EQ(r.err,
            "Residency period of 0 years for RP_percentile = mean, agebin_num = 4 of the hazard "
            "age bins is shorter than one year: it has no hazard average, so hq_lt and max7hq_lt "
            "have no row for it and phd_lt and phd_7_lt rank no sector for it, while hbf_lt and "
            "hbf_7_lt write its rows, of 0 people.\n");
  // The 0-year hazard period is kept in its place, so the five indexes still run 0 to 4.
  ASSERT_EQ(r.run->res_periods_nc.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.run->res_periods_nc[i].agebin_index, i);
  EXPECT_EQ(r.run->res_periods_nc[4].res_per, 0);
  ASSERT_EQ(r.run->res_periods_c.size(), 5u);
  EXPECT_EQ(r.run->res_periods_c[4].agebin_index, 4);
  EXPECT_EQ(r.run->res_periods_c[4].res_per, 0);
  EXPECT_EQ(r.run->res_percentile_label_c, "mean");
}

TEST_F(OmbrelSetup, ANegativePeriodIsLeftOutOfBothKindsAndSaidToBe) {
  // People who start in bin 3 (at 30) have a mean period of -2 years: left out of the cancer and
  // the hazard periods, each said; bin 4 (at 50) stays 0 years, kept.
  qt::query_rows(residency_.conn(),
                 "update res_period set res_per = case beg_age when 20 then -2 else 0 end where "
                 "percentile = 'mean' and beg_age in (20, 40)");
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_mean", "true"},
                                        {"individual starting age for agegroups", "min"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string head = "Residency period of ";
  // Messages come in the order: cancer skip, hazard skip, then the hazard note on the 0-year
  // period.
  EXPECT_EQ(r.err, head + "-2 years for RP_percentile = mean, agebin_num = 3 of the cancer age "
                          "bins is shorter than one year; it is skipped.\n" +
                       head + "-2 years for RP_percentile = mean, agebin_num = 3 of the hazard "
                              "age bins is shorter than one year; it is skipped.\n" +
                       head + "0 years for RP_percentile = mean, agebin_num = 4 of the hazard "
                              "age bins is shorter than one year: it has no hazard average, so "
                              "hq_lt and max7hq_lt have no row for it and phd_lt and phd_7_lt "
                              "rank no sector for it, while hbf_lt and hbf_7_lt write its rows, "
                              "of 0 people.\n");
  // Both lists lose bin 3 and keep bin 4, giving "0124".
  for (const auto* periods : {&r.run->res_periods_c, &r.run->res_periods_nc}) {
    std::string bins;
    for (const ResidencyPeriod& period : *periods) bins += std::to_string(period.agebin_index);
    EXPECT_EQ(bins, "0124");
  }
}

TEST_F(OmbrelSetup, ResidencyFailures) {
  const struct {
    Options changes;
    std::string message;
  } cases[] = {
      // The 75th percentile has no row for ages 60 to 69.
      {{{"individual res_percentile_75", "true"}},
       "Residency period data not found. res_period of " + residency_.name() +
           " has no row with percentile = '75' whose ages beg_age to end_age hold age 60, the "
           "start of age bin #4 of the cancer age bins.\n"},
      {{{"individual res_percentile_mean", "true"}, {"ed database", " "}},
       "Connection to residency percentile database failed. "},
  };
  // Each case expects refusal and a message that contains, rather than equals, the expected text,
  // since the connection failure is followed by further text.
  for (const auto& c : cases) {
    SetupRun r = setup(ombrel_options(), c.changes);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Removing every control row of the results database leaves the hazard side with no "ed
  // database".
  qt::query_rows(results_.conn(), "delete from control");  // no "ed database" for the hazard side
  SetupRun r = setup(ombrel_options(), {{"individual res_percentile_mean", "true"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Failed to find value in the control table of the risk results database " +
                       results_.name() +
                       " for ed database\nhh_risk fills that table from its own control file: "
                       "give the key to hh_risk's control file, or add the row to that table "
                       "(hh_metrics' own control file is not read for it).\n");
  // The cancer periods were already read when the hazard side failed, which shows the cancer side
  // is read first.
  EXPECT_EQ(r.run->res_periods_c.size(), 5u);  // the cancer periods were read
}

// ---- chemicals ----------------------------------------------------------------------------------

TEST_F(OmbrelSetup, ChemicalsBenchmarksWeightsOfEvidenceOrgansAndEffects) {
  SetupRun r = setup(ombrel_options(), {{"chemical aggregation_organ", "true"},
                                        {"chemical aggregation_woe", "true"}});
  // The expected rows in this test depend on both extra aggregations being on.
  ASSERT_EQ(r.status, 0) << r.err;
  // Unit risk factor and reference concentration (1), unit risk factor only (2, 6), reference
  // concentration only (3; 4 whose unit risk factor is negative), neither (5). A weight of
  // evidence counts only for a cancer chemical; the target organ is that of the last 'rfc' effect.
  EXPECT_EQ(r.rows("select chemical_num, CAS, ChemName, isCancer, isNoncancer, Woe_id, "
                   "TargetOrgan_ID from chemicals order by chemical_num"),
            (Rows{{"1", "71-43-2", "Benzene", "1", "1", "1", "3"},
                  {"2", "50-00-0", "Formaldehyde", "1", "0", "2", "0"},
                  {"3", "107-02-8", "Acrolein", "0", "1", "0", "5"},
                  {"4", "7439-97-6", "Mercury", "0", "1", "0", "0"},
                  {"5", "999-99-9", "Dibenzo'q'ane", "0", "0", "0", "0"},
                  {"6", "106-99-0", "1,3-Butadiene", "1", "0", "4", "0"}}));
  EXPECT_EQ(r.rows("select CAS, ChemName, BenchmarkType, TargetOrgan_ID, Critical_Effect, "
                   "Benchmark_Src from critical_effects order by CAS, TargetOrgan_ID"),
            (Rows{{"107-02-8", "Acrolein", "rfc", "3", "Lung irritation", "NULL"},
                  {"107-02-8", "Acrolein", "rfc", "5", "Nasal 'lesions'", "IRIS"},
                  {"71-43-2", "Benzene", "rfc", "3", "Decreased lymphocyte count", "IRIS"}}));
  // A weight of evidence that woe_codes lacks keeps an empty description.
  EXPECT_EQ(r.rows("select Woe_ID, Woe_descrp, cas_list from Woes order by Woe_ID"),
            (Rows{{"1", "Known human carcinogen", "71-43-2"},
                  {"2", "Probable human carcinogen", "50-00-0"},
                  {"4", "", "106-99-0"}}));
  EXPECT_EQ(
      r.rows("select organ_num, organ_name, cas_list from organs order by organ_num"),
      (Rows{{"0", "", "7439-97-6"}, {"3", "Respiratory", "71-43-2"}, {"5", "Eye", "107-02-8"}}));

  const MetricsGenerator& g = *r.run;
  ASSERT_EQ(g.chemical_list.size(), 6u);
  // The expectations show value() as -1 for a single chemical's record and as the organ id (3) for
  // organ group "Respiratory".
  EXPECT_EQ(g.chemical_list[0].value(), -1.0f);
  EXPECT_EQ(g.chemical_list[2].TargetOrgan_ID(), 5);
  // Organ groups 0, 3 and 5 in id order, so index 1 is organ 3.
  ASSERT_EQ(g.organ_groups.size(), 3u);
  EXPECT_EQ(g.organ_groups[1].name(), "Respiratory");
  EXPECT_EQ(g.organ_groups[1].value(), 3.0f);
  // Weight-of-evidence groups 1, 2 and 4; index 2 is group 4, the one without a description.
  ASSERT_EQ(g.woe_groups.size(), 3u);
  EXPECT_EQ(g.woe_groups[2].value(), -1.0f);
}

TEST_F(OmbrelSetup, NamesWiderThanTheColumnsTheyStartWithAreKeptWhole) {
  // Input columns wider than those the risk metrics database is made with: a chemical name of 120
  // characters (its `chemicals` and `critical_effects` rows), a race of 30, a critical effect of
  // 130 and a facility name of 90. The columns take the inputs' widths; the others keep theirs.
  const std::string chemical = "Polycyclic organic matter " + std::string(94, 'x');
  const std::string race = "Native Hawaiian/Pacific Island";
  const std::string effect = "Decreased lymphocyte count " + std::string(103, 'y');
  const std::string facility = "Refinery " + std::string(81, 'z');
  // Checks the four lengths together (370) before they are written, so the column widths below are
  // tested with names of the intended sizes.
  ASSERT_EQ(chemical.size() + race.size() + effect.size() + facility.size(), 120u + 30 + 130 + 90);
  qt::exec_script(results_.conn(),
                  "alter table chemicals modify ChemName varchar(120);\n"
                  "update chemicals set ChemName = '" +
                      chemical +
                      "' where chemical_num = 1;\n"
                      "alter table Races modify RaceDesc varchar(30);\n"
                      "update Races set RaceDesc = '" +
                      race +
                      "' where RaceID = 4;\n"
                      "alter table Facilities modify FacilityName varchar(90);\n"
                      "update Facilities set FacilityName = '" +
                      facility + "' where FacilityID = 10;\n");
  // The effect column becomes text in the chemical properties database, which is why its copy ends
  // up mediumtext.
  qt::exec_script(chem_.conn(),
                  "alter table hheffects modify Critical_Effect text;\n"
                  "update hheffects set Critical_Effect = '" +
                      effect + "' where CAS = '71-43-2' and BenchmarkType = 'rfc';\n");
  SetupRun r = setup(ombrel_options(), {{"race", "each"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // No warning at all: wide names are kept whole rather than cut.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.value("select ChemName from chemicals where chemical_num = 1"), chemical);
  EXPECT_EQ(r.rows("select ChemName, Critical_Effect from critical_effects where CAS = '71-43-2'"),
            (Rows{{chemical, effect}}));
  EXPECT_EQ(r.rows("select RType, RaceDesc from races where RaceID = 4 order by RType"),
            (Rows{{"C", race}, {"NC", race}}));
  EXPECT_EQ(r.value("select FacilityName from Facilities where FacilityID = 10"), facility);
  // Table names are lowered because the metrics tables appear in both cases (Facilities, Races).
  // CAS and ShortDesc keep their starting widths, since only the widened inputs change theirs.
  EXPECT_EQ(r.rows("select lower(table_name), column_name, column_type from "
                   "information_schema.columns where table_schema = database() and column_name "
                   "in ('CAS', 'ChemName', 'Critical_Effect', 'RaceDesc', 'ShortDesc', "
                   "'FacilityName') order by lower(table_name), column_name"),
            (Rows{{"chemicals", "CAS", "varchar(20)"},
                  {"chemicals", "ChemName", "varchar(120)"},
                  {"critical_effects", "CAS", "varchar(20)"},
                  {"critical_effects", "ChemName", "varchar(120)"},
                  // A text input of one-byte characters holds 65535 of them, which only a
                  // mediumtext holds in every character set.
                  {"critical_effects", "Critical_Effect", "mediumtext"},
                  {"facilities", "FacilityName", "varchar(90)"},
                  {"races", "RaceDesc", "varchar(30)"},
                  {"races", "ShortDesc", "char(6)"}}));
}

TEST_F(OmbrelSetup, LongDescriptionsAndANegativeWeightOfEvidenceAreKept) {
  // Descriptions as real toxicity tables hold them, longer than the customary 30 and 20 characters,
  // and a cancer chemical whose weight of evidence is negative (it joins no group).
  qt::exec_script(chem_.conn(),
                  "alter table woe_codes modify WOE_Desc varchar(100);\n"
                  "alter table organ_codes modify TargetOrgan_Desc varchar(100);\n"
                  "update woe_codes set WOE_Desc = 'Likely to be carcinogenic to humans' "
                  "where WOE_ID = 1;\n"
                  "update organ_codes set TargetOrgan_Desc = 'Central nervous system' "
                  "where TargetOrgan_ID = 3;\n"
                  "update HHBenchmark set WOE_Inh = -2 where CAS = '50-00-0';");
  SetupRun r = setup(ombrel_options(), {{"chemical aggregation_organ", "true"},
                                        {"chemical aggregation_woe", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Long descriptions and the negative weight must not produce a write error.
  EXPECT_EQ(r.err.find("Error writing chemical"), std::string::npos) << r.err;
  EXPECT_EQ(r.value("select Woe_id from chemicals where chemical_num = 2"), "0");
  EXPECT_EQ(r.rows("select Woe_ID, Woe_descrp, cas_list from Woes order by Woe_ID"),
            (Rows{{"1", "Likely to be carcinogenic to humans", "71-43-2"}, {"4", "", "106-99-0"}}));
  EXPECT_EQ(r.value("select organ_name from organs where organ_num = 3"), "Central nervous system");
}

TEST_F(OmbrelSetup, ChemicalGroupsUnderEachAggregationOption) {
  using Entries = std::vector<std::vector<int>>;
  // Rows give the four aggregation flags and the expected cancer and noncancer entries. With all
  // four on, entries come in the order none, then woe (cancer) or organ (noncancer), then all. The
  // noncancer list thus holds {0, 0} twice, once for organ 0 and once for the sum.
  const struct {
    bool none, organ, woe, all;
    Entries cancer, noncancer;
  } cases[] = {
      {true, false, false, false, {{1, 0}, {2, 0}, {6, 0}}, {{1, 0}, {3, 0}, {4, 0}}},
      {false, false, true, false, {{0, 1}, {0, 2}, {0, 4}}, {}},
      {false, true, false, false, {}, {{0, 0}, {0, 3}, {0, 5}}},
      {false, false, false, true, {{0, 0}}, {{0, 0}}},
      {true,
       true,
       true,
       true,
       {{1, 0}, {2, 0}, {6, 0}, {0, 1}, {0, 2}, {0, 4}, {0, 0}},
       {{1, 0}, {3, 0}, {4, 0}, {0, 0}, {0, 3}, {0, 5}, {0, 0}}},
  };
  // Returns the option text for a flag, as the control table holds it.
  auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  for (const auto& c : cases) {
    SetupRun r = setup(ombrel_options(), {{"chemical aggregation_none", flag(c.none)},
                                          {"chemical aggregation_organ", flag(c.organ)},
                                          {"chemical aggregation_woe", flag(c.woe)},
                                          {"chemical aggregation_all", flag(c.all)}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entries_of(r.run->chemical_groups_c), c.cancer)
        << c.none << c.organ << c.woe << c.all;
    EXPECT_EQ(entries_of(r.run->chemical_groups_nc), c.noncancer)
        << c.none << c.organ << c.woe << c.all;
    // Every cancer entry, chemical or group, carries the value -1.
    for (const auto& e : r.run->chemical_groups_c) EXPECT_EQ(e.value(), -1.0f);
  }
}

TEST_F(OmbrelSetup, AChemicalSelectedTwiceCountsOnce) {
  // The selection is made by hand outside the system; a chemical listed twice is still one
  // chemical, and a second entry would add its risk twice to every sum over the chemicals.
  qt::query_rows(results_.conn(), "insert into sel_chemicals values (1), (6)");
  SetupRun r = setup(ombrel_options(), {{"chemical aggregation_woe", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // The duplicate is dropped silently.
  EXPECT_EQ(r.err, "");
  std::vector<int> numbers;
  for (const ChemicalRecord& c : r.run->chemical_list) numbers.push_back(c.number());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(
      entries_of(r.run->chemical_groups_c),
      (std::vector<std::vector<int>>{{1, 0}, {2, 0}, {6, 0}, {0, 1}, {0, 2}, {0, 4}, {0, 0}}));
  // Chemical 1 is listed once in its group's CAS list.
  EXPECT_EQ(r.value("select cas_list from Woes where Woe_ID = 1"), "71-43-2");
}

TEST_F(OmbrelSetup, AnUnreadableChemicalPropertiesTableEndsSetUp) {
  // The check before the drop found each table readable: another session has taken it away since.
  const struct {
    const char* table;
    const char* option;  // the aggregation that reads it
    std::string message;
  } cases[] = {
      // Without the effects no chemical has its target organ: every organ sum would be made under
      // organ 0.
      {"hheffects", "chemical aggregation_organ",
       "Error reading human health effect target organ for CAS = 71-43-2; "},
      // Without the names a run would end 0 with groups that have none.
      {"woe_codes", "chemical aggregation_woe",
       "Error reading WOE_Desc from woe_codes for WOE_ID = 1; "},
      {"organ_codes", "chemical aggregation_organ",
       "Error reading TargetOrgan_Desc from organ_codes for TargetOrgan_ID = 0; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // Renamed away only for the run and renamed back straight after it, before any expectation, so
    // the next case finds the table again.
    qt::query_rows(chem_.conn(), std::string("rename table ") + c.table + " to gone");
    SetupRun r = setup(ombrel_options(), {{c.option, "true"}});
    qt::query_rows(chem_.conn(), std::string("rename table gone to ") + c.table);
    EXPECT_EQ(r.status, 1);
    // rfind at position 0 tests that the message starts standard error.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    // The server's own error text must follow, naming the missing table.
    EXPECT_NE(r.err.find(std::string(c.table) + "' doesn't exist\n"), std::string::npos)
        << r.err;
  }
}

TEST_F(OmbrelSetup, ChemicalFailures) {
  const struct {
    std::string sql;
    std::string message;
  } cases[] = {
      {"delete from sel_chemicals", "No selected chemicals found in risk results database.\n"},
      {"insert into sel_chemicals values (8)",
       "Chemical number 8 not found in risk results "
       "database. \n"},
      {"drop table sel_chemicals",
       "Error reading list of selected chemicals from risk results database. Table '"},
      {"alter table sel_chemicals modify chemical_num smallint null;\ninsert into sel_chemicals "
       "values (NULL)",
       "Error reading list of selected chemicals from risk results database. chemical_num holds "
       "no number (NULL)\n"},
      {"insert into chemicals values (9, '1-2-3', 'Unlisted');\ninsert into sel_chemicals values "
       "(9)",
       "Human health benchmark not found for CAS = 1-2-3\n"},
  };
  for (const auto& c : cases) {
    // A fresh results database per case, loaded from the fixture without load_results, so each
    // case's change applies to its own copy.
    qt::ScratchDb results("hhm_res");
    qt::exec_script_file(results.conn(), kFixtures + "/results_ombrel.sql");
    // Each SQL change is run as a script, with its closing semicolon added here.
    qt::exec_script(results.conn(), c.sql + ";");
    SetupRun r = setup(ombrel_options(), {}, &results);
    EXPECT_EQ(r.status, 1) << c.sql;
    // A message without its line end is the start of one that goes on with the server's text.
    const bool whole = c.message.back() == '\n';
    EXPECT_EQ(whole ? r.err : r.err.substr(0, c.message.size()), c.message) << c.sql;
  }
}

// ---- source types and geography -----------------------------------------------------------------

// The source groups of the worked example: study area 1's facility 10 with source type 5 and its
// sums, then the sums over study areas by facility and source type.
const std::vector<std::vector<int>> kWorkedExampleGroups = {
    {1, 10, 5}, {1, 10, 0}, {1, 0, 0}, {0, 10, 3}, {0, 11, 3}, {0, 0, 3},
    {0, 10, 5}, {0, 11, 5}, {0, 0, 5}, {0, 10, 0}, {0, 11, 0}, {0, 0, 0}};

TEST_F(OmbrelSetup, SourceGroupsOfTheWorkedExample) {
  SetupRun r = setup(ombrel_options());
  ASSERT_EQ(r.status, 0) << r.err;
  const MetricsGenerator& g = *r.run;
  // The selected source types in ascending order, then 0 for their sum.
  EXPECT_EQ(g.source_type_ids, (std::vector<int>{3, 5, 0}));
  EXPECT_EQ(g.facility_ids, (std::vector<int>{10, 11}));
  EXPECT_EQ(g.study_area_ids, std::vector<int>{1});
  EXPECT_EQ(groups_of(g.source_groups), kWorkedExampleGroups);
  EXPECT_FALSE(g.multi_aggregate_only);
  EXPECT_EQ(
      r.rows("select SourceTypeID, SourceTypeName from SourceTypes order by SourceTypeID"),
      (Rows{{"0", "Sum All Sources"}, {"3", "Major point sources"}, {"5", "Area's sources"}}));
  // Facility 10 has no location or latitude; both come back as "NULL".
  EXPECT_EQ(r.rows("select FacilityID, FacilityName, LocationDescription, Latitude, Longitude, "
                   "StudyAreaID from Facilities order by FacilityID"),
            (Rows{{"10", "Refinery", "NULL", "NULL", "-121.9", "1"},
                  {"11", "O'Hare works", "Pier 7", "37.81", "-122.31", "1"}}));
  EXPECT_EQ(r.rows("select * from StudyAreas"),
            (Rows{{"1", "Bay shore", "Industrial waterfront"}}));

  // A group found only in noncancer_risk counts as well.
  qt::query_rows(results_.conn(),
                 "insert into noncancer_risk (p_recnum, run_id, person_num, year_num, hsect, "
                 "StudyAreaID, FacilityID, SourceTypeID, chemical_num, risk_value) values "
                 "(9, 1, 105, 1999, 4002, 1, 11, 3, 1, 0.3)");
  // Reassigning r ends the first run; "True" with a capital is accepted for this option.
  r = setup(ombrel_options(), {{"multi aggregate only", "True"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.run->multi_aggregate_only);
  const auto groups = groups_of(r.run->source_groups);
  // Only the first five groups are compared: study area 1's groups, now including facility 11.
  EXPECT_EQ(
      std::vector<std::vector<int>>(groups.begin(), groups.begin() + 5),
      (std::vector<std::vector<int>>{{1, 10, 5}, {1, 10, 0}, {1, 11, 3}, {1, 11, 0}, {1, 0, 0}}));
}

TEST_F(OmbrelSetup, EmptySelectionsOfSourcesAndPlaces) {
  // Both selections are emptied, but only the source types draw a message.
  qt::exec_script(results_.conn(), "delete from sel_SourceTypes;\ndelete from sel_Facilities;");
  SetupRun r = setup(ombrel_options());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "No selected source types in risk database.\n");
  EXPECT_EQ(r.run->source_type_ids, std::vector<int>{0});
  // The run falls back to the one group of sums over everything.
  EXPECT_EQ(groups_of(r.run->source_groups), (std::vector<std::vector<int>>{{0, 0, 0}}));
  EXPECT_EQ(r.rows("select * from SourceTypes"), (Rows{{"0", "Sum All Sources"}}));

  // A selected source type 0 would be the sum over all sources: it is left out, with a word.
  qt::query_rows(results_.conn(), "insert into sel_SourceTypes values (0)");
  // A source type 0 with a name of its own; the metrics table still keeps "Sum All Sources".
  qt::query_rows(results_.conn(), "insert into SourceTypes values (0, 'Zero')");
  r = setup(ombrel_options());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Source type 0 of sel_SourceTypes is left out: 0 stands for the sum over all source "
            "types.\n");
  EXPECT_EQ(r.run->source_type_ids, std::vector<int>{0});
  EXPECT_EQ(r.rows("select * from SourceTypes"), (Rows{{"0", "Sum All Sources"}}));
}

TEST_F(OmbrelSetup, IdsOfZeroAndIdsSelectedTwiceMakeNoGroupOfTheirOwn) {
  // Risks of source type 0, of facility 0 and of study area 0, each id also selected, and every
  // id selected twice: the groups are those of the worked example, each once. A group of an id 0
  // would be the sum over that dimension, walked twice by every metric. Each selected 0 is left
  // out with a word, and no row of the metrics database's reference tables lends its name to the
  // id that every metric table uses for "all" (but the sum's own 'Sum All Sources').
  qt::exec_script(results_.conn(), R"(
    insert into SourceTypes values (0, 'Unassigned');
    insert into StudyAreas values (0, 'Nowhere', NULL);
    insert into Facilities values (0, 'Unassigned', NULL, NULL, NULL, 1);
    insert into cancer_risk (p_recnum, run_id, person_num, year_num, hsect, StudyAreaID, FacilityID,
      SourceTypeID, chemical_num, risk_value) values
      (6, 1, 101, 2002, 4001, 1, 10, 0, 1, 1e-6), (7, 1, 101, 2002, 4001, 1, 0, 5, 1, 1e-6),
      (8, 1, 101, 2002, 4001, 0, 10, 5, 1, 1e-6), (9, 1, 101, 2002, 4001, 1, 0, 0, 1, 1e-6);
    insert into sel_SourceTypes values (0), (5), (3);
    insert into sel_Facilities values (0), (10), (11);
    insert into sel_StudyAreas values (0), (1);
  )");
  SetupRun r = setup(ombrel_options());
  ASSERT_EQ(r.status, 0) << r.err;
  // Each id 0 and each duplicate is dropped, leaving the groups of the worked example.
  EXPECT_EQ(groups_of(r.run->source_groups), kWorkedExampleGroups);
  EXPECT_EQ(r.err,
            "Source type 0 of sel_SourceTypes is left out: 0 stands for the sum over all source "
            "types.\n"
            "Facility 0 of sel_Facilities is left out: 0 stands for the sum over all facilities.\n"
            "Study area 0 of sel_StudyAreas is left out: 0 stands for the sum over all study "
            "areas.\n");
  // Duplicates and 0 are removed from the facility and study area lists as well.
  EXPECT_EQ(r.run->facility_ids, (std::vector<int>{10, 11}));
  EXPECT_EQ(r.run->study_area_ids, std::vector<int>{1});
  // Of the three reference tables, only SourceTypes holds a row for id 0, and it keeps the sum's
  // name.
  EXPECT_EQ(r.rows("select SourceTypeID, SourceTypeName from SourceTypes where SourceTypeID = 0 "
                   "union all select FacilityID, FacilityName from Facilities where FacilityID = "
                   "0 union all select StudyAreaID, StudyAreaName from StudyAreas where "
                   "StudyAreaID = 0"),
            (Rows{{"0", "Sum All Sources"}}));
}

TEST_F(PondrelSetup, StatesCountiesAndTheNationWithAndWithoutTheUrbanRuralSplit) {
  using Groups = std::vector<std::vector<int>>;
  SetupRun r = setup(pondrel_options());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.run->model_pondrel);
  EXPECT_TRUE(r.run->res_periods_c.empty() && !r.run->calc_lcr_lt);
  EXPECT_EQ(r.run->source_type_ids, (std::vector<int>{1, 2}));  // no sum row under Pondrel
  // Each state's sum comes first, then its counties, then the national sum {0, 0, 0}.
  EXPECT_EQ(groups_of(r.run->source_groups),
            (Groups{{6, 0, 0}, {6, 6001, 0}, {6, 6003, 0}, {32, 0, 0}, {32, 32003, 0}, {0, 0, 0}}));
  EXPECT_EQ(r.rows("select * from states order by state_id"),
            (Rows{{"6", "California"}, {"32", "Nevada"}}));
  EXPECT_EQ(r.rows("select * from counties order by county_id"),
            (Rows{{"6001", "Alameda", "6", "1"},
                  {"6003", "Alpine", "6", "2"},
                  {"32003", "Clark", "32", "1"}}));

  // With the urban/rural split, states and the nation get both 1 and 2 each. A county gets only
  // the one matching the last column of its counties row: Alameda and Clark 1, Alpine 2.
  r = setup(pondrel_options(), {{"urban_rural_sum", "true"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(groups_of(r.run->source_groups), (Groups{{6, 0, 0},
                                                     {6, 0, 1},
                                                     {6, 0, 2},
                                                     {6, 6001, 0},
                                                     {6, 6001, 1},
                                                     {6, 6003, 0},
                                                     {6, 6003, 2},
                                                     {32, 0, 0},
                                                     {32, 0, 1},
                                                     {32, 0, 2},
                                                     {32, 32003, 0},
                                                     {32, 32003, 1},
                                                     {0, 0, 0},
                                                     {0, 0, 1},
                                                     {0, 0, 2}}));

  // With no states selected the Pondrel run is refused.
  qt::query_rows(results_.conn(), "delete from sel_states");
  r = setup(pondrel_options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "No states selected. \n");
}

TEST_F(PondrelSetup, DemographicGroupsOverGendersAndRaces) {
  // Groups 1 (M, race 1, bin 1), 2 (F, 1, 1), 3 (M, 2, 3), 4 (F, 2, 5): each group once, with its
  // own gender, race and age bin, whichever of the two is summed.
  const struct {
    const char* gender;
    const char* race;
    std::vector<int> groups;
  } cases[] = {
      {"all", "all", {1, 2, 3, 4}},
      {"each", "all", {1, 3, 2, 4}},   // by gender
      {"all", "each", {1, 2, 3, 4}},   // by race
      {"each", "each", {1, 3, 2, 4}},  // by gender, then race
      {"m", "2", {3}},
  };
  // Gender, race and age bin of each fixture group, used to check that every group reached the run
  // unchanged.
  const std::map<int, std::tuple<std::string, int, int>> expected = {
      {1, {"M", 1, 1}}, {2, {"F", 1, 1}}, {3, {"M", 2, 3}}, {4, {"F", 2, 5}}};
  for (const auto& c : cases) {
    SetupRun r = setup(pondrel_options(), {{"gender", c.gender}, {"race", c.race}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> found;
    for (const DemoGroup& g : r.run->demo_groups_c) {
      found.push_back(g.demo_grp());
      // Checks each group against the fixture, whatever the order.
      EXPECT_EQ(std::make_tuple(g.gender(), g.race_id(), g.agebin()), expected.at(g.demo_grp()));
    }
    // Summing over gender keeps the fixture order. Splitting by gender lists M groups (1, 3)
    // before F groups (2, 4).
    EXPECT_EQ(found, c.groups) << c.gender << "/" << c.race;
    // The hazard list holds the same groups in the same order as the cancer list.
    ASSERT_EQ(r.run->demo_groups_nc.size(), r.run->demo_groups_c.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(r.run->demo_groups_nc[i].demo_grp(), found[i]);
    }
  }

  // Group 5's age bin 0 lies outside the accepted range of 1 to 5, so the run is refused.
  qt::query_rows(results_.conn(), "insert into demo_grp values (5, 'M', 1, 0)");
  SetupRun r = setup(pondrel_options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Age bin 0 of demographic group 5 is outside 1 to 5. \n");
}

}  // namespace
}  // namespace quav
