// The human-health chain run as a user runs it, on the bundled sample study: hh_risk on the sample
// inhalation study, then hh_metrics with every noncancer metric switched on (the program with
// cancer drivers that do nothing, so that the noncancer chain is tested on its own). Checked: the
// tables and their row counts, the metrics list, and values worked by hand from the sample's
// generating formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "control_table.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kHhRisk = HH_RISK_EXE;
const std::string kHhMetrics = HH_METRICS_NONCANCER_EXE;
const std::string kRiskSample = SAMPLE_RISK_DIR;
const std::string kMetricsSample = SAMPLE_METRICS_DIR;

class NoncancerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(micro_.conn(), kRiskSample + "/demo_micro.sql");
    qt::exec_script_file(chem_inh_.conn(), kRiskSample + "/demo_chemprops_inh.sql");
    qt::exec_script_file(chem_.conn(), kMetricsSample + "/databases/demo_chemprops_metrics.sql");
    qt::exec_script_file(population_.conn(), kMetricsSample + "/databases/demo_ombrel_pop.sql");
    qt::exec_script_file(residency_.conn(), kMetricsSample + "/databases/demo_residency.sql");
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(export_file(), ignored);
  }

  std::string export_file() const {
    return std::string(std::getenv("MYSQL_HOME")) + "/files/" + metrics_ + ".txt";
  }

  // The sample's control file with the databases of this test.
  std::string metrics_control() const {
    std::string control = qt::read_file(kMetricsSample + "/control.txt");
    const std::pair<const char*, std::string> names[] = {
        {"micro database", results_},
        {"risk metrics database", metrics_},
        {"chemical properties database", chem_.name()},
        {"ed database", residency_.name()}};
    for (const auto& [key, name] : names) {
      control = std::regex_replace(control, std::regex("\n" + std::string(key) + "=[^\n]*"),
                                   "\n" + std::string(key) + "=" + name);
    }
    return control + "sim desc file=" + export_file() + "\n";
  }

  std::string value(const std::string& sql) {
    qt::query_rows(admin_, "use `" + metrics_ + "`");
    return qt::query_value(admin_, sql);
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb micro_{"ncr_mic"};
  qt::ScratchDb chem_inh_{"ncr_chi"};
  qt::ScratchDb chem_{"ncr_chm"};
  qt::ScratchDb population_{"ncr_pop"};
  qt::ScratchDb residency_{"ncr_ed"};
  const std::string results_ = qt::unique_db_name("ncr_res");
  const std::string metrics_ = qt::unique_db_name("ncr_met");
  qt::DropOnExit drop_{{results_, metrics_}};
};

TEST_F(NoncancerRun, SampleStudyWithEveryNoncancerMetric) {
  dir_.write("risk.txt", "inhalation=true\nmicro database=" + micro_.name() +
                             "\nrisk database micro=" + results_ +
                             "\nchemical properties database=" + chem_inh_.name() +
                             "\nmicro model=ombrel\n");
  qt::ProgramRun r = qt::run_program(kHhRisk, {"risk.txt"}, dir_.work().string());
  ASSERT_EQ(r.status, 0) << r.err;
  mysqlpp::Connection results(true);
  qt::connect(results, results_);
  qt::exec_script_file(results, kMetricsSample + "/selections.sql");
  qt::query_rows(results, "update control set control_value = '" + population_.name() +
                              "' where control_info = 'ombrel pop database'");
  qt::query_rows(results, "update control set control_value = '" + residency_.name() +
                              "' where control_info = 'ed database'");

  dir_.write("metrics.txt", metrics_control());
  r = qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Connection to inhalation risk results database succeeded.\n"
            "Connection to chemical properties database succeeded.\n"
            "Connection to microenvironmental database succeeded.\n"
            "Calculating AHQ\nCalculating PAHQ\nCalculating hbf\nCalculating phd\n"
            "Calculating HQ_l\nCalculating hbf_l\nCalculating hbf_7_l\nCalculating phd_l\n"
            "Calculating phd_7_l\nCalculating HQ_lt\nCalculating hbf_lt\nCalculating hbf_7_lt\n"
            "Calculating phd_lt\nCalculating phd_7_lt\n");

  // 300 persons, of whom the 6 in sector 99 (not in the sample's sectors) have no records. The
  // 2 years, 2 point-source groups (1, 10, 1) and (2, 20, 1) and 5 chemicals on 3 target organs.
  EXPECT_EQ(value("select count(*) from ahq"), "294");
  // Person 1: sector 2 (4002), age 1 + 7 = 8, a man (gender "each", race "all").
  EXPECT_EQ(
      value("select concat_ws(' ', hsect, age, gender, RaceID) from ahq where person_num = 1"),
      "4002 8 M 0");
  // Person 1's exposures in year 1 from facility 20 of study area 2 (ug/m3, the sample's formula,
  // rounded to 6 decimals) over the reference concentrations (mg/m3): benzene 1.445 / 30, and
  // all five chemicals together 1.445 / 30 + 2.293333 / 9.8 + 0.399 / 2 + 0.015133 / 0.02 +
  // 0.000032 / 0.1.
  auto hazard = [&](int chemical) {
    return std::stod(
        value("select risk_value from ahq_risk where person_num = 1 and year_num = 1 "
              "and StudyAreaID = 2 and FacilityID = 20 and SourceTypeID = 1 and "
              "organ_num = 0 and chemical_num = " +
              std::to_string(chemical)));
  };
  EXPECT_NEAR(hazard(1), 0.0481667, 1e-6);
  EXPECT_NEAR(hazard(0), 1.2386502, 1e-5);

  EXPECT_EQ(value("select group_concat(metric_num order by metric_num) from metrics"),
            "2,4,6,8,13,14,15,16,17,18,19,20,21,22,23,24");
  // Per group the seven bins hold every person of the sectors ranked: the modelled men (odd
  // person numbers) live in the even sectors 4002 to 4020, whose men the population database
  // counts.
  const std::string men =
      qt::query_value(population_.conn(),
                      "select sum(PopCnt) from TotPop where Gender = 'M' and HSectID in "
                      "(select 4000 + 2 * seq from seq_1_to_10)");
  const char* where =
      " where year_num = 1 and StudyAreaID = 0 and FacilityID = 0 and "
      "SourceTypeID = 0 and gender = 'M' and chemical_num = 0 and organ_num = 0";
  EXPECT_EQ(value(std::string("select sum(num_people) from hbf") + where), men);
  EXPECT_EQ(value(std::string("select sum(num_people) from phd") + where), men);
  EXPECT_EQ(value(std::string("select count(*) from phd") + where), "10");
  EXPECT_EQ(
      value(std::string("select round(cum_percentile, 5) from phd") + where + " and `rank` = 10"),
      "1.00000");
  for (const char* table :
       {"pahq", "hq_l", "max7hq_l", "hq_lt", "max7hq_lt", "hbf_lt", "phd_lt", "geo_xref_nc"}) {
    EXPECT_NE(value(std::string("select count(*) from ") + table), "0") << table;
  }
  EXPECT_EQ(value("select count(*) from information_schema.tables where table_schema = "
                  "database() and table_name in ('tmp_ahq_risk', 'ombrel_pop_nc', "
                  "'ombrel_pop_agebin_nc')"),
            "0");
  // The export lists the sixteen metrics.
  const std::string exported = qt::read_file(export_file());
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 16);
}

}  // namespace
}  // namespace quav
