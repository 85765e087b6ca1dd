// The small cancer study of the calculator tests.
#include "cancer_study.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "control_table.h"
#include "metrics_db.h"

namespace quav::cancer_testing {

namespace qt = quav::testing;

namespace {
// The fixtures' directory, from the HH_CANCER_FIXTURES macro; every script path below appends a
// name that begins with "/".
const std::string kFixtures = HH_CANCER_FIXTURES;
}

bool CancerRun::table_exists(const std::string& name) {
  // Counts the tables of that name in the connection's current database, so only a count of
  // exactly one reads as present.
  return value("select count(*) from information_schema.tables where table_schema = database() "
               "and table_name = '" + name + "'") == "1";
}

CancerStudy::CancerStudy(Model model) : model_(model) {
  // A nonzero return marks the test failed without stopping the constructor, so the fixtures are
  // still loaded and later steps fail with their own messages.
  if (credentials_from_env(credentials_) != 0) ADD_FAILURE() << "no test credentials";
  const char* prefix = model == Model::ombrel ? "/ombrel" : "/pondrel";
  // The model's own results and micro scripts first, then the scripts both models share.
  qt::exec_script_file(results_.conn(), kFixtures + prefix + "_results.sql");
  qt::exec_script_file(micro_.conn(), kFixtures + prefix + "_micro.sql");
  qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
  qt::exec_script_file(population_.conn(), kFixtures + "/population.sql");
  qt::exec_script_file(residency_.conn(), kFixtures + "/residency.sql");
  // The results database's control rows name the scratch databases by the names they actually got,
  // so that set-up and the drivers reach them.
  insert_control_row(results_.conn(), "micro database", micro_.name());
  insert_control_row(results_.conn(), "ombrel pop database", population_.name());
  insert_control_row(results_.conn(), "ed database", residency_.name());
}

Options CancerStudy::options() const {
  Options o = {
      {"micro model", model_ == Model::ombrel ? "ombrel" : "pondrel"},
      {"max age 1", "4"},
      {"max age 2", "17"},
      {"max age 3", "39"},
      {"max age 4", "59"},
      {"max age 5", "69"},
      {"individual percentile", "mean"},
      {"individual starting age for agegroups", "min"},
      {"chemical aggregation_none", "true"},
      {"chemical aggregation_organ", "false"},
      {"chemical aggregation_woe", "true"},
      {"chemical aggregation_all", "true"},
      {"gender", "all"},
      {"race", "all"},
      {"individual res_percentile_lifetime", "false"},
      {"rbf", "false"},
      {"prd", "false"},
      {"sci", "false"},
      {"stat_incidence_nyrs", "1"},
      {"hbf", "false"},
      {"phd", "false"},
      {"analysis year", "each"},
      {"ed database", residency_.name()},
  };
  // Cancer bin n takes the nth limit and noncancer bin n the value n, e.g. bin 3 gets "1e-4" and
  // "3".
  const char* cancer[] = {"1e-6", "1e-5", "1e-4", "1e-3", "0.01", "0.1", "1"};
  for (int n = 1; n <= 7; ++n) {
    o["cancer bin " + std::to_string(n)] = cancer[n - 1];
    o["noncancer bin " + std::to_string(n)] = std::to_string(n);
  }
  // Each model gets only its own keys: Ombrel's residency percentiles off, Pondrel's urban/rural
  // sum off.
  if (model_ == Model::ombrel) {
    o["multi aggregate only"] = "false";
    for (const char* p : {"mean", "median", "75", "90", "95", "99"}) {
      o[std::string("individual res_percentile_") + p] = "false";
    }
  } else {
    o["urban_rural_sum"] = "false";
  }
  return o;
}

CancerRun CancerStudy::run(const Options& changes) {
  Options options = this->options();
  for (const auto& [key, value] : changes) {
    // An empty value drops the key, e.g. {"prd", ""} leaves no prd row in the control table.
    if (value.empty()) {
      options.erase(key);
    } else {
      options[key] = value;
    }
  }
  CancerRun r;
  // Each run gets a fresh metrics database whose tables and control rows exist before set-up reads
  // them.
  r.metrics = std::make_unique<qt::ScratchDb>("hhc_out");
  mysqlpp::Connection& metrics = r.metrics->conn();
  create_metrics_tables(metrics);
  for (const auto& [key, value] : options) insert_control_row(metrics, key, value);

  r.run = std::make_unique<MetricsGenerator>(credentials_);
  ::testing::internal::CaptureStderr();
  // Standard error is captured from before set-up until after the driver, so `err` holds what both
  // printed.
  r.setup_status = r.run->setup(results_.conn(), metrics, chem_.conn());
  if (r.setup_status == 0) {
    if (model_ == Model::ombrel) {
      r.status = r.run->acr_ombrel(results_.conn(), metrics, micro_.conn());
    } else {
      // As the dispatch builds it before the drivers run.
      const std::string m = "`" + micro_.name() + "`";
      mysqlpp::Query query = metrics.query();
      query.exec(
          "create table pondrel_people (person int not null, hsect int not null, gender char(1) "
          "not null, RaceID tinyint not null, agebin tinyint, pop_factor float, primary key "
          "(person), index demo (hsect, gender, RaceID, agebin), index demo2 (hsect, RaceID, "
          "agebin))");
      // Joins each person to its demo_grp row and stores agebin one lower, e.g. a fixture bin 1
      // becomes 0.
      query.exec("insert into pondrel_people (person, hsect, gender, RaceID, agebin, pop_factor) "
                 "select distinct person, hsect, gender, persons.RaceID, agebin - 1, pop_factor "
                 "from " + m + ".persons, " + m + ".demo_grp where " + m +
                 ".persons.demo_grp = " + m + ".demo_grp.demo_grp");
      r.status = r.run->acr_pondrel(results_.conn(), metrics);
    }
  }
  // Ends the capture on every path, also when set-up failed and no driver ran.
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

BareRun::BareRun() {
  DbCredentials credentials;
  if (credentials_from_env(credentials) != 0) ADD_FAILURE() << "no test credentials";
  metrics = std::make_unique<qt::ScratchDb>("hhc_bare");
  create_metrics_tables(metrics->conn());
  run = std::make_unique<MetricsGenerator>(credentials);
  const float limits[] = {1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 1e-1f, 1.0f};
  // Bins 1 to 7 take the limits in order, as in CancerStudy::options.
  for (int n = 1; n <= 7; ++n) run->risk_bins_c.set_bin(n, limits[n - 1]);
  const int max_ages[] = {4, 17, 39, 59, 69};
  int previous = -1;
  // Each age bin gets its last age and its width, previous starting at -1: bin 0 covers 0..4
  // (width 5), bin 1 5..17 (width 13).
  for (int b = 0; b < 5; ++b) {
    run->age_bins_c.set_bin(b, max_ages[b], max_ages[b] - previous);
    previous = max_ages[b];
  }
  // One gender entry and one race entry, each with its summing flag set.
  run->genders_c = {" "};
  run->sum_genders_c = true;
  run->races_c = {0};
  run->sum_races_c = true;
  run->percentile_c = "mean";
}

// Text strtod cannot parse reads as 0.
double real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool near(const std::string& text, double expected) {
  const double v = real(text);
  // Values are written with six significant digits.
  return std::fabs(v - expected) <= 5e-6 * std::fabs(expected) + 1e-30;
}

void expect_risks(const Rows& actual, const Rows& expected, const std::string& what) {
  // Asserting the sizes first keeps the indexing below in range.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const auto& a = actual[i];
    const auto& e = expected[i];
    // Every field but the last is compared exactly as text; the last goes through near().
    EXPECT_EQ(Rows::value_type(a.begin(), a.end() - 1), Rows::value_type(e.begin(), e.end() - 1))
        << what << ", row " << i;
    EXPECT_TRUE(near(a.back(), real(e.back()))) << what << ", row " << i << ": " << a.back()
                                                << " for " << e.back();
  }
}

}  // namespace quav::cancer_testing
