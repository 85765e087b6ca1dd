// hh_metrics on a small study of each exposure model with every metric of the model switched on,
// run as a user granted exactly the reads that its options declare (framework/run/input_reads.h)
// and the rights on its own outputs. The server refuses such a user every other table and column,
// so a run that ends 0 with every metric written reads nothing it does not declare; and the
// server's log of the user's statements names every declared table and column outside the check
// that probes them, so the declaration holds nothing the run does not read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "control_file.h"
#include "control_table.h"
#include "control_values.h"
#include "db_support.h"
#include "input_reads.h"
#include "metrics_generator.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kExe = HH_METRICS_EXE;
const std::string kFixtures = HH_METRICS_FIXTURES;

// The databases of a study and the risk metrics database and export of its run.
struct Names {
  std::string results, out, chem, residency, file;
};

// The lines of a control file that switch on every metric of `model` (`every`), or the annual
// metrics alone, of all chemicals, genders and races together, on the databases `n` names.
std::string control_text(const std::string& model, const Names& n, bool every) {
  const auto on = [&](const std::string& key) { return key + (every ? "=true\n" : "=false\n"); };
  std::string text = "inhalation=true\nmicro database=" + n.results + "\nrisk metrics database=" +
                     n.out + "\nchemical properties database=" + n.chem + "\nsim desc file=" +
                     n.file + "\nmicro model=" + model + "\nindividual percentile=95\n" +
                     on("chemical aggregation_none") + on("chemical aggregation_organ") +
                     on("chemical aggregation_woe") + "chemical aggregation_all=true\n" +
                     (every ? "gender=each\nrace=each\n" : "gender=all\nrace=all\n") +
                     on("individual res_percentile_lifetime") + on("rbf") + on("prd") + on("sci") +
                     "stat_incidence_nyrs=2\n" + on("hbf") + on("phd") + "analysis year=each\n";
  const char* ages[] = {"4", "17", "29", "49", "69"};
  for (int i = 1; i <= 5; ++i) {
    text += "max age " + std::to_string(i) + "=" + ages[i - 1] + "\n";
  }
  for (int i = 1; i <= 7; ++i) {
    text += "cancer bin " + std::to_string(i) + "=1e-0" + std::to_string(8 - i) + "\n";
    text += "noncancer bin " + std::to_string(i) + "=0.0" + std::to_string(i) + "\n";
  }
  if (model == "pondrel") return text + "urban_rural_sum=true\n";
  // residency.sql holds the mean, median and 95th percentiles of every age.
  text += "multi aggregate only=false\nindividual starting age for agegroups=median\n"
          "ed database=" + n.residency + "\n";
  for (const char* p : {"mean", "median", "95"}) {
    text += on(std::string("individual res_percentile_") + p);
  }
  for (const char* p : {"75", "90", "99"}) {
    text += std::string("individual res_percentile_") + p + "=false\n";
  }
  return text;
}

class DeclaredReads : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(chem_.conn(), kFixtures + "/chemprops.sql");
  }

  void TearDown() override {
    std::error_code ignored;
    for (const std::string& file : files_) std::filesystem::remove(file, ignored);
  }

  // A new path for an export on the server's host, removed when the test ends.
  std::string export_file() {
    files_.push_back(std::string(std::getenv("MYSQL_HOME")) + "/files/" +
                     qt::unique_db_name("hhm_dout") + ".txt");
    return files_.back();
  }

  // The reads that hh_metrics declares for the control file `path`, its options read as the run
  // reads them before the drop.
  std::vector<DatabaseReads> declared(const std::string& path) {
    std::vector<ControlEntry> entries;
    std::string error;
    EXPECT_EQ(read_control_file(path, entries, error), 0) << error;
    ControlFileLines lines(admin_, entries, path);
    MetricsGenerator run(DbCredentials{});
    EXPECT_EQ(run.read_options(lines), 0);
    return input_reads(run);
  }

  // Runs hh_metrics on `control` as a user granted the declared reads, each in the database of
  // `databases` that holds it, and every right on the risk metrics database and its export; checks
  // that the run ends 0 with every metric of `metrics` listed and that the log of the user's
  // statements makes every declared read.
  void run_as_granted(const std::string& control,
                      const std::map<const InputDatabase*, std::string>& databases,
                      const std::vector<std::string>& metrics) {
    dir_.write("control.txt", control);
    const std::vector<DatabaseReads> reads = declared((dir_.work() / "control.txt").string());
    qt::ScratchUser user("hhm_declared");
    std::vector<TableRead> all;
    for (const DatabaseReads& of : reads) {
      ASSERT_EQ(databases.count(of.database), 1u) << of.database->key;
      qt::grant_reads(admin_, user.account(), databases.at(of.database), of.reads);
      all.insert(all.end(), of.reads.begin(), of.reads.end());
    }
    qt::query_rows(admin_, "grant all on `" + out_ + "`.* to " + user.account());
    qt::query_rows(admin_, "grant file on *.* to " + user.account());

    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", user.login());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> listed;
    for (const auto& row : qt::query_rows(admin_, "select metric_desc from `" + out_ +
                                                      "`.metrics order by metric_num")) {
      listed.push_back(row.at(0));
    }
    EXPECT_EQ(listed, metrics);
    EXPECT_EQ(qt::unused_reads(qt::logged_statements(admin_, user.name()), all),
              std::vector<std::string>{});
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb results_{"hhm_dres"};
  qt::ScratchDb chem_{"hhm_dchem"};
  qt::ScratchDb micro_{"hhm_dmic"};
  std::string out_ = qt::unique_db_name("hhm_dout");
  qt::DropOnExit drop_out_{{out_}};
  std::vector<std::string> files_;
};

TEST_F(DeclaredReads, AnOmbrelRunReadsWhatItDeclaresAndNothingElse) {
  qt::ScratchDb pop("hhm_dpop");
  qt::ScratchDb residency("hhm_dresper");
  qt::exec_script_file(results_.conn(), kFixtures + "/results_ombrel.sql");
  qt::exec_script_file(micro_.conn(), kFixtures + "/micro_ombrel.sql");
  qt::exec_script_file(pop.conn(), kFixtures + "/ombrel_population.sql");
  qt::exec_script_file(residency.conn(), kFixtures + "/residency.sql");
  insert_control_row(results_.conn(), "micro database", micro_.name());
  insert_control_row(results_.conn(), "ombrel pop database", pop.name());
  insert_control_row(results_.conn(), "ed database", residency.name());
  const std::map<const InputDatabase*, std::string> databases = {
      {&metrics_inputs::kResults, results_.name()},
      {&metrics_inputs::kChemicalProperties, chem_.name()},
      {&metrics_inputs::kCancerResidency, residency.name()},
      {&metrics_inputs::kOmbrelExposure, micro_.name()},
      {&metrics_inputs::kPopulation, pop.name()},
      {&metrics_inputs::kHazardResidency, residency.name()}};
  {
    SCOPED_TRACE("every metric");
    run_as_granted(
        control_text("ombrel", {results_.name(), out_, chem_.name(), residency.name(),
                                export_file()}, true),
        databases,
        {"acr",    "ahq",    "lcr",     "pahq",   "rbf",      "hbf",     "prd",    "phd",
         "sci",    "lcr_lt", "rbf_lt",  "prd_lt", "hq_l",     "max7hq_l", "hbf_l", "hbf_7_l",
         "phd_l",  "phd_7_l", "hq_lt",  "max7hq_lt", "hbf_lt", "hbf_7_lt", "phd_lt", "phd_7_lt"});
  }
  // The annual metrics of all chemicals, genders and races read no Races, woe_codes,
  // organ_codes, residency periods or people.
  SCOPED_TRACE("the annual metrics");
  run_as_granted(control_text("ombrel", {results_.name(), out_, chem_.name(), residency.name(),
                                         export_file()}, false),
                 databases, {"acr", "ahq"});
}

TEST_F(DeclaredReads, APondrelRunReadsWhatItDeclaresAndNothingElse) {
  qt::exec_script_file(results_.conn(), kFixtures + "/results_pondrel.sql");
  qt::exec_script_file(micro_.conn(), kFixtures + "/micro_pondrel.sql");
  insert_control_row(results_.conn(), "micro database", micro_.name());
  // A hazard of each chemical beside the fixture's one cancer risk.
  qt::exec_script(results_.conn(),
                  "insert into noncancer_risk (p_recnum, run_id, person_num, demo_grp, year_num, "
                  "hsect, state_id, county_id, urban_rural_id, SourceTypeID, chemical_num, "
                  "risk_value) values (1, 3, 11, 1, 2001, 6001, 6, 6001, 1, 1, 1, 0.3), "
                  "(2, 3, 11, 1, 2001, 6001, 6, 6001, 1, 1, 3, 0.2);");
  const std::map<const InputDatabase*, std::string> databases = {
      {&metrics_inputs::kResults, results_.name()},
      {&metrics_inputs::kChemicalProperties, chem_.name()},
      {&metrics_inputs::kPondrelExposure, micro_.name()}};
  {
    SCOPED_TRACE("every metric");
    run_as_granted(
        control_text("pondrel", {results_.name(), out_, chem_.name(), "", export_file()}, true),
        databases,
        {"acr", "ahq", "lcr", "pahq", "rbf", "hbf", "prd", "phd", "sci", "hq_l", "max7hq_l",
         "hbf_l", "hbf_7_l", "phd_l", "phd_7_l"});
  }
  SCOPED_TRACE("the annual metrics");
  run_as_granted(
      control_text("pondrel", {results_.name(), out_, chem_.name(), "", export_file()}, false),
      databases, {"acr", "ahq"});
}

}  // namespace
}  // namespace quav
