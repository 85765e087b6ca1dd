// What a run of hh_metrics needs of the server besides its reads, met by a user whose account or
// server gives less: the rights its statements use on the risk metrics database, the connections
// it holds at once, a place among the runs that read its risk results database. Each shortfall is
// refused before the risk metrics database of an earlier run is replaced, every table of it as it
// was; a user given exactly what the run needs runs every metric. The study is the README's
// (tests/fixtures/study_*.sql, hh_risk and the selection script run as the README tells), with
// every metric switched on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "control_table.h"
#include "db_support.h"
#include "readme_text.h"
#include "run_lock.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

const std::string kHhRisk = HH_RISK_EXE;
const std::string kHhMetrics = HH_METRICS_EXE;
const std::string kFixtures = HH_METRICS_FIXTURES;
const std::string kSource = QUAV_SOURCE_DIR;

// The connections a run holds at once (hh_metrics/README.md): its three, the microenvironmental
// database, two Ombrel population databases (a chain's and the incidence's), the rows' writer,
// the interrupt of a stream, and the two bulk writers of the 70-year hazard.
constexpr int kRunConnections = 10;

// The metrics of the README's control file: every switch on, one residency percentile.
const char* const kEveryMetric =
    "acr,ahq,lcr,pahq,rbf,hbf,prd,phd,sci,lcr_lt,rbf_lt,prd_lt,hq_l,max7hq_l,hbf_l,hbf_7_l,phd_l,"
    "phd_7_l,hq_lt,max7hq_lt,hbf_lt,hbf_7_lt,phd_lt,phd_7_lt";

class ServerNeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(micro_.conn(), kFixtures + "/study_micro.sql");
    qt::exec_script_file(chemprops_.conn(), kFixtures + "/study_chemprops.sql");
    qt::exec_script_file(population_.conn(), kFixtures + "/study_population.sql");
    qt::exec_script_file(residency_.conn(), kFixtures + "/study_residency.sql");
    names_ = {{"study_risk_inhalation", results_}, {"study_risk_metrics", metrics_},
              {"study_chemprops", chemprops_.name()}, {"study_micro", micro_.name()},
              {"study_population", population_.name()}, {"study_residency", residency_.name()}};
    dir_.write("study.txt", with_names(qt::block_after(risk_readme_, "An example for an Ombrel")));
    const qt::ProgramRun risk = qt::run_program(kHhRisk, {"study.txt"}, dir_.work().string());
    ASSERT_EQ(risk.status, 0) << risk.err;
    mysqlpp::Connection results(true);
    qt::connect(results, results_);
    qt::exec_script(results, with_names(qt::block_after(metrics_readme_, "The selection script")));
    const qt::ProgramRun first = run_metrics();
    ASSERT_EQ(first.status, 0) << first.err;
    previous_ = qt::table_checksums(admin_, metrics_);
  }

  void TearDown() override {
    std::error_code ignored;
    for (const std::string& file : files_) std::filesystem::remove(file, ignored);
  }

  std::string with_names(std::string text) const {
    for (const auto& [from, to] : names_) text = qt::replace_all(text, from, to);
    return text;
  }

  // The README's control file, with an export of its own, run with `env` (a user's login).
  qt::ProgramRun run_metrics(const qt::EnvChanges& env = {}) {
    files_.push_back(std::string(std::getenv("MYSQL_HOME")) + "/files/" +
                     qt::unique_db_name("study_needs") + ".txt");
    std::string text = std::regex_replace(
        with_names(qt::block_after(metrics_readme_, "An example control file")),
        std::regex("\nsim desc file=[^\n]*"), "");
    dir_.write("metrics.txt", text + (text.empty() || text.back() == '\n' ? "" : "\n") +
                                  "sim desc file=" + files_.back() + "\n");
    return qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string(), "", env);
  }

  // Grants `account` what the run reads (every input database whole) and the export, and on the
  // risk metrics database the privileges `rights`.
  void grant(const std::string& account, const std::string& rights) {
    for (const std::string& input : {results_, micro_.name(), chemprops_.name(),
                                     population_.name(), residency_.name()}) {
      qt::exec_script(admin_, "grant select on `" + input + "`.* to " + account);
    }
    qt::exec_script(admin_, "grant file on *.* to " + account + ";\ngrant " + rights + " on `" +
                                metrics_ + "`.* to " + account);
  }

  // The refusal of a run that must leave the risk metrics database of the first run as it was.
  void expect_refused(const qt::ProgramRun& r, const std::string& reason) {
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(qt::contains(r.err, "Error opening output risk metrics database: " + metrics_ +
                                        " is not replaced. " + reason + "\n"))
        << r.err;
    EXPECT_FALSE(qt::contains(r.err, "Calculating")) << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, metrics_), previous_);
  }

  void expect_every_metric(const qt::ProgramRun& r) {
    ASSERT_EQ(r.status, 0) << r.err;
    qt::query_rows(admin_, "use `" + metrics_ + "`");
    EXPECT_EQ(qt::query_value(admin_, "select group_concat(metric_desc order by metric_num) from "
                                      "metrics"),
              kEveryMetric);
    EXPECT_EQ(qt::query_value(admin_, "select endtime >= begtime from times"), "1");
  }

  const std::string risk_readme_ = qt::read_file(kSource + "/hh_risk/README.md");
  const std::string metrics_readme_ = qt::read_file(kSource + "/hh_metrics/README.md");
  std::vector<std::pair<std::string, std::string>> names_;
  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb micro_{"needs_mic"};
  qt::ScratchDb chemprops_{"needs_chp"};
  qt::ScratchDb population_{"needs_pop"};
  qt::ScratchDb residency_{"needs_res"};
  const std::string results_ = qt::unique_db_name("needs_rres");
  const std::string metrics_ = qt::unique_db_name("needs_met");
  qt::DropOnExit drop_{{results_, metrics_}};
  std::vector<std::string> files_;
  Rows previous_;
};

TEST_F(ServerNeeds, ARightTheStatementsUseIsAskedForBeforeTheDrop) {
  const struct {
    const char* rights;  // on the risk metrics database
    const char* lacking;
  } cases[] = {
      // An explicit least-privilege list that leaves out the annual passes' temporary tables.
      {"select, insert, update, delete, create, drop, index, alter",
       "the CREATE TEMPORARY TABLES privilege"},
      // A user who may drop the database but not make it anew.
      {"select, insert, update, delete, drop, create temporary tables, index, alter",
       "the CREATE privilege"},
      // (The server tells of DROP without dropping anything only to a user who may alter: one
      // who may neither is refused by the drop itself, which drops nothing.)
      {"select, insert, update, create, create temporary tables, alter", "the DROP privilege"},
      {"select, insert, create, drop, create temporary tables", "the UPDATE privilege"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    const qt::ScratchUser user("needs_rights");
    grant(user.account(), c.rights);
    expect_refused(run_metrics(user.login()), "User " + user.name() + "@localhost may not "
                                              "replace " + metrics_ + ": it lacks " + c.lacking +
                                              " there.");
  }
  // Exactly the rights the README lists: every metric.
  const qt::ScratchUser user("needs_rights");
  grant(user.account(), "drop, create, create temporary tables, insert, update, select");
  expect_every_metric(run_metrics(user.login()));
}

TEST_F(ServerNeeds, ARunTheUsersConnectionsCannotServeIsRefusedBeforeTheDrop) {
  const qt::ScratchUser user("needs_conn");
  grant(user.account(), "all privileges");
  qt::exec_script(admin_, "grant usage on *.* to " + user.account() +
                              " with max_user_connections " +
                              std::to_string(kRunConnections - 1));
  expect_refused(run_metrics(user.login()),
                 "The run needs 10 connections to the server at once, and the server refused the "
                 "10th: User '" + user.name() + "' has exceeded the 'max_user_connections' "
                 "resource (current value: 9).");
  // As many as the run holds at once: no step connects beyond them.
  qt::exec_script(admin_, "grant usage on *.* to " + user.account() +
                              " with max_user_connections " + std::to_string(kRunConnections));
  expect_every_metric(run_metrics(user.login()));
}

TEST_F(ServerNeeds, NoMoreRunsReadTheResultsThanTheUsersConnectionsServe) {
  // Two runs' worth of connections and a few more: two runs that read the results database are
  // under way (their claims held here), and a third is refused before it replaces anything.
  const qt::ScratchUser user("needs_readers");
  grant(user.account(), "all privileges");
  qt::exec_script(admin_, "grant usage on *.* to " + user.account() +
                              " with max_user_connections " +
                              std::to_string(2 * kRunConnections + 5));
  mysqlpp::Connection runs[2] = {mysqlpp::Connection(true), mysqlpp::Connection(true)};
  for (auto& run : runs) {
    connect_to(run, user.credentials(), "");
    ASSERT_EQ(claim_database_to_read(run, results_, kRunConnections).state,
              TableClaimState::kHeld);
  }
  expect_refused(run_metrics(user.login()), "The risk results database " + results_ +
                                                " is read by 2 runs already; run again once one "
                                                "has ended.");
  runs[1].disconnect();
  expect_every_metric(run_metrics(user.login()));
}

// Alone: the server's own limit is lowered for a moment, for every session.
TEST_F(ServerNeeds, ARunTheServersConnectionsCannotServeIsRefusedBeforeTheDrop) {
  // A user without the right to the connection the server keeps for administrators.
  const qt::ScratchUser user("needs_server");
  grant(user.account(), "drop, create, create temporary tables, insert, update, select");
  const int open = std::stoi(
      qt::query_rows(admin_, "show global status like 'Threads_connected'").at(0).at(1));
  // Room for the checks before the drop (six connections at most), not for the run.
  qt::GlobalSetting limit("max_connections", std::to_string(open + 7));
  const qt::ProgramRun r = run_metrics(user.login());
  limit.restore();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("Error opening output risk metrics database: " + metrics_ +
                        " is not replaced\\. The run needs 10 connections to the server at "
                        "once, and the server refused the [0-9]+th: Too many connections\\.\n")))
      << r.err;
  EXPECT_EQ(qt::table_checksums(admin_, metrics_), previous_);
}

}  // namespace
}  // namespace quav
