// The human-health chain run as a user runs it, on the bundled sample study: hh_risk on the sample
// inhalation study, then hh_metrics with every metric switched on, cancer and noncancer. Checked:
// every table of the risk metrics database and its row count, the whole metrics list and its
// exported file byte for byte, and values of both kinds worked by hand from the sample's
// generating formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "control_table.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

const std::string kHhRisk = HH_RISK_EXE;
const std::string kHhMetrics = HH_METRICS_EXE;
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
    // The sample studies' one residency database, ED_data beside res_period.
    qt::exec_script_file(residency_.conn(), kRiskSample + "/../ingestion/demo_residency.sql");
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

  // hh_risk's results database of the sample, with the selections and the databases of this test.
  void make_results() {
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
  }

  std::string value(const std::string& sql) {
    qt::query_rows(admin_, "use `" + metrics_ + "`");
    return qt::query_value(admin_, sql);
  }
  double number(const std::string& sql) { return std::stod(value(sql)); }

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

// The metrics list the sample's options give: 95th percentile, each gender, races summed, every
// chemical aggregation, the median and 95th residency percentiles, one exposure year.
Rows expected_metrics() {
  const std::string cancer_cas = "71-43-2,50-00-0,106-99-0,18540-29-9";  // a unit risk factor
  const std::string hazard_cas = "71-43-2,50-00-0,106-99-0,107-02-8,18540-29-9";  // an RfC
  const std::string people = "; total races; each gender; ";
  const std::string cancer_tail =
      people + "each chemical, cumulative all chemicals, cumulative weight of evidence specific";
  const std::string hazard_tail =
      people + "each chemical, cumulative all chemicals, cumulative target organ/system-specific";
  const std::string averaging = "; 95th% age group averaging";
  const std::string cancer_ages = "; cancer age group bin breakpoints (4,17,29,49,69 yrs)";
  const std::string hazard_ages = "; hazard age group bin breakpoints (4,17,29,49,69 yrs)";
  const std::string residency = "; 50th%, 95th% residency period";
  const std::string statistic = "; 95th% HQ value";
  auto cancer = [&](const char* n, const char* tag, const char* units, const std::string& text) {
    return std::vector<std::string>{n, tag, "M,F", " ", cancer_cas, units, text + cancer_tail};
  };
  auto hazard = [&](const char* n, const char* tag, const char* units, const std::string& text) {
    return std::vector<std::string>{n, tag, "M,F", " ", hazard_cas, units, text + hazard_tail};
  };
  const std::string bins =
      "hazard bin frequency counts - population count per user-specified hazard bin due to HQ "
      "resulting from ";
  const std::string ranks =
      "list of home sectors sorted by user-specified % annual inhalation HQ with corresponding "
      "population count and cumulative percent population values" +
      statistic;
  const std::string seventy = "resulting from 70-year inhalation exposure" + averaging + hazard_ages;
  const std::string less =
      "resulting from less-than-lifetime residency period" + residency + averaging + hazard_ages;
  return {
      cancer("1", "acr", "CR per year exposure",
             "excess lifetime cancer risk per modeled individual resulting from one year of "
             "inhalation exposure"),
      hazard("2", "ahq", "chronic HQ per yr exposure",
             "chronic noncancer HQ per modeled individual resulting from one year of inhalation "
             "exposure"),
      cancer("3", "lcr", "CR per lifetime exposure",
             "excess lifetime cancer risk per constructed individual resulting from lifetime "
             "inhalation exposure" +
                 averaging + cancer_ages),
      hazard("4", "pahq", "95% chronic HQ per yr exposure",
             "chronic HQ estimate resulting from one year inhalation exposure" + statistic),
      cancer("5", "rbf", "# people",
             "risk bin frequency counts - population count per user-specified risk bin due to "
             "excess individual lifetime cancer risk resulting from lifetime inhalation exposure" +
                 averaging),
      hazard("6", "hbf", "# people", bins + "inhalation exposure" + statistic),
      cancer("7", "prd", "NA",
             "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
             "lifetime inhalation exposure with corresponding population count and cumulative "
             "percent population values" +
                 averaging),
      hazard("8", "phd", "NA", ranks),
      cancer("9", "sci", "cancer incidence",
             "statistical cancer incidence estimates based on excess lifetime cancer risk "
             "resulting from inhalation exposure; 1 exposure year"),
      cancer("10", "lcr_lt", "CR per exposure",
             "excess lifetime cancer risk per constructed individual resulting from "
             "less-than-lifetime residency period" +
                 residency + averaging + cancer_ages),
      cancer("11", "rbf_lt", "# people",
             "risk bin frequency counts - population count per user-specified risk bin due to "
             "excess individual lifetime cancer risk resulting from less-than-lifetime residency "
             "period" +
                 residency + averaging),
      cancer("12", "prd_lt", "NA",
             "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
             "less-than-lifetime residency period with corresponding population count and "
             "cumulative percent population values" +
                 residency + averaging),
      hazard("13", "hq_l", "95% chronic HQ/yr exposure", "chronic HQ estimate " + seventy),
      hazard("14", "max7hq_l", "95% chronic HQ/yr exposure",
             "maximum 7-year rolling average of HQ estimates " + seventy),
      hazard("15", "hbf_l", "# people", bins + "inhalation exposure" + statistic),
      hazard("16", "hbf_7_l", "# people", bins + "inhalation exposure" + statistic),
      hazard("17", "phd_l", "NA", ranks),
      hazard("18", "phd_7_l", "NA", ranks),
      hazard("19", "hq_lt", "95% chronic HQ/yr exposure", "chronic HQ estimate " + less),
      hazard("20", "max7hq_lt", "95% chronic HQ/yr exposure",
             "maximum 7-year rolling average of HQ estimates " + less),
      hazard("21", "hbf_lt", "# people",
             bins + "less-than-lifetime inhalation exposure" + statistic),
      hazard("22", "hbf_7_lt", "# people",
             bins + "less-than-lifetime inhalation exposure" + statistic),
      hazard("23", "phd_lt", "NA", ranks),
      hazard("24", "phd_7_lt", "NA", ranks),
  };
}

// The sample study (hh_risk/sample/inhalation): 300 persons, person p living in home sector
// 4001 + p % 20, aged 1 + 7p % 80, a man when p is odd; persons 50, 100, ..., 300 live in sector
// 99, outside the study, and have no risk. Each record carries a study area, a facility and a
// source type: even persons breathe in study area 1 point source 10 (type 1) and the area
// sources 11 (type 2), odd ones in study area 2 point source 20 and the area sources 21; everyone
// the on-road sources 22 (type 3) of study area 2; each in both years. So 294 persons with
// hazards and risks: 144 women in the odd sectors 4001 - 4019, 150 men in the even sectors 4002 -
// 4020. A woman's rows per year and chemical group: her 3 groups and their sums (a, 0, 0) for 2
// study areas, (a, f, 0), (a, 0, s), (0, 0, s), (0, f, s), (0, f, 0) for 3 each, (0, 0, 0): 21; a
// man's 20 (his 3 groups lie in one study area). Set-up's source groups with home sectors: of the
// women (1, 10, 1), (1, 10, 0), (1, 11, 2), (1, 11, 0), (1, 0, 0), (0, 10, 1), (0, 11, 2),
// (0, 10, 0), (0, 11, 0); of the men (2, 20, 1), (2, 20, 0), (2, 21, 2), (2, 21, 0), (0, 20, 1),
// (0, 21, 2), (0, 20, 0), (0, 21, 0); of both (2, 22, 3), (2, 22, 0), (2, 0, 0), (0, 22, 3),
// (0, 22, 0), (0, 0, 1), (0, 0, 2), (0, 0, 3), (0, 0, 0): 26 groups, and 18 x 10 + 17 x 10 = 350
// cells of one sector and its one gender per year and chemical group (the sums (a, 0, s) are no
// source group). Chemical groups: noncancer 9 (chemicals 1 - 5, target organs 1, 2, 3, all),
// cancer 7 (chemicals 1, 2, 3, 5, weights of evidence 1, 2, all). Residency periods: 2
// percentiles x 5 age bins; the median one of bin 2 lasts 4 years, too short for a 7-year window.
TEST_F(NoncancerRun, SampleStudyWithEveryMetricOfBothKinds) {
  ASSERT_NO_FATAL_FAILURE(make_results());
  const std::string control = metrics_control();
  dir_.write("metrics.txt", control);
  qt::ProgramRun r = qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Connection to inhalation risk results database succeeded.\n"
            "Connection to chemical properties database succeeded.\n"
            "Connection to microenvironmental database succeeded.\n"
            "Calculating ACR\nCalculating LCR\nCalculating LCR_lt\nCalculating RBF\n"
            "Calculating RBF_lt\nCalculating PRD\nCalculating PRD_lt\nCalculating SCI\n"
            "Calculating AHQ\nCalculating PAHQ\nCalculating hbf\nCalculating phd\n"
            "Calculating HQ_l\nCalculating hbf_l\nCalculating hbf_7_l\nCalculating phd_l\n"
            "Calculating phd_7_l\nCalculating HQ_lt\nCalculating hbf_lt\nCalculating hbf_7_lt\n"
            "Calculating phd_lt\nCalculating phd_7_lt\n");

  // Every table and its rows; the temporary tables are gone.
  int control_lines = 0;
  std::istringstream lines(control);
  for (std::string line; std::getline(lines, line);) {
    control_lines += !line.empty() && line[0] != '#' && line.find('=') != std::string::npos;
  }
  const std::vector<std::pair<std::string, int>> tables = {
      // reference tables: 2 x 5 age bins, 2 x 7 risk bins, M and F of both kinds, the summed race
      // of both kinds, 2 years, 5 chemicals with one 'rfc' effect each, 3 organs, 2 weights of
      // evidence, source types 1 - 3 and 'Sum All Sources', the file's lines and its name
      {"agebins", 10}, {"riskbins", 14}, {"genders", 4}, {"races", 2}, {"years", 2},
      {"chemicals", 5}, {"critical_effects", 5}, {"organs", 3}, {"woes", 2}, {"sourcetypes", 4},
      {"facilities", 5}, {"studyareas", 2}, {"control", control_lines + 1}, {"times", 1},
      {"sectors", 2 * 20}, {"metrics", 24},
      // per person, year and chemical group: the person's groups and their sums
      {"acr", 294}, {"acr_risk", 2 * 7 * (144 * 21 + 150 * 20)}, {"geo_xref", 21 * 10 + 20 * 10},
      {"ahq", 294}, {"ahq_risk", 2 * 9 * (144 * 21 + 150 * 20)},
      {"geo_xref_nc", 21 * 10 + 20 * 10},
      // per cell (and residency period), or per group, gender and bin
      {"lcr", 350 * 7 * 2}, {"prd", 350 * 7 * 2}, {"sci", 350 * 7 * 2},
      {"rbf", 26 * 2 * 7 * 2 * 7}, {"lcr_lt", 350 * 7 * 2 * 10}, {"prd_lt", 350 * 7 * 2 * 10},
      {"rbf_lt", 26 * 2 * 7 * 2 * 7 * 10},
      {"pahq", 350 * 9 * 2}, {"hq_l", 350 * 9 * 2}, {"max7hq_l", 350 * 9 * 2},
      {"hq_lt", 350 * 9 * 2 * 10}, {"max7hq_lt", 350 * 9 * 2 * 9},
      {"hbf", 26 * 2 * 9 * 2 * 7}, {"hbf_l", 26 * 2 * 9 * 2 * 7}, {"hbf_7_l", 26 * 2 * 9 * 2 * 7},
      {"hbf_lt", 26 * 2 * 9 * 2 * 7 * 10}, {"hbf_7_lt", 26 * 2 * 9 * 2 * 7 * 10},
      {"phd", 350 * 9 * 2}, {"phd_l", 350 * 9 * 2}, {"phd_7_l", 350 * 9 * 2},
      {"phd_lt", 350 * 9 * 2 * 10}, {"phd_7_lt", 350 * 9 * 2 * 9}};
  Rows expected_tables;
  for (const auto& [table, count] : tables) expected_tables.push_back({table});
  std::sort(expected_tables.begin(), expected_tables.end());
  EXPECT_EQ(qt::query_rows(admin_, "select lower(table_name) from information_schema.tables where "
                                   "table_schema = '" + metrics_ + "' order by 1"),
            expected_tables);
  for (const auto& [table, count] : tables) {
    EXPECT_EQ(value("select count(*) from `" + table + "`"), std::to_string(count)) << table;
  }

  // The metrics list, and its export: tab-separated, each line ended by CR LF.
  const Rows metrics = expected_metrics();
  Rows stored = qt::query_rows(admin_,
                               "select metric_num, metric_desc, genders, races, chemicals, units, "
                               "description from `" + metrics_ + "`.metrics order by metric_num");
  EXPECT_EQ(stored, metrics);
  std::string exported;
  for (const auto& row : metrics) {
    for (std::size_t i = 0; i < row.size(); ++i) exported += (i > 0 ? "\t" : "") + row[i];
    exported += "\r\n";
  }
  EXPECT_EQ(qt::read_file(export_file()), exported);

  // Person 1 (sector 4002, aged 8, a man) in year 1 at facility 20 of study area 2: the sample's
  // benzene exposure is (0.02 + (37 + 11 + 5 + 3) % 97 / 60 + 1 % 13 / 100) x 1.5 = 1.445 ug/m3.
  // Cancer: unit risk 7.8e-6 per ug/m3 over 70 years. Hazard: over the RfC of 0.03 mg/m3, and all
  // five chemicals together 1.445 / 30 + 2.293333 / 9.8 + 0.399 / 2 + 0.015133 / 0.02 +
  // 0.000032 / 0.1. The sum over all sources, (0, 0, 0), adds the person's area and on-road
  // groups, by the sample's formula over the RfCs in ug/m3.
  const std::string person1 =
      " where person_num = 1 and year_num = 1 and StudyAreaID = 2 and FacilityID = 20 and "
      "SourceTypeID = 1 and chemical_num = ";
  EXPECT_NEAR(number("select risk_value from acr_risk" + person1 + "1 and woe_id = 0"),
              7.8e-6 * 1.445 / 70, 1e-12);
  EXPECT_NEAR(number("select risk_value from ahq_risk" + person1 + "1 and organ_num = 0"),
              1.445 / 30, 1e-6);
  EXPECT_NEAR(number("select risk_value from ahq_risk" + person1 + "0 and organ_num = 0"),
              1.2386502, 1e-5);
  const double factor[5] = {1.5, 2.0, 0.3, 0.01, 0.0004};
  const double rfc[5] = {30, 9.8, 2, 0.02, 0.1};
  double all_sources = 0;
  for (int s = 1; s <= 3; ++s) {
    for (int c = 1; c <= 5; ++c) {
      // Person 1, year 1; the sample rounds its exposures to six decimals.
      const double exposure =
          (0.02 + ((37 + c * 11 + s * 5 + 3) % 97) / 60.0 + 0.01) * factor[c - 1];
      all_sources += std::round(exposure * 1e6) / 1e6 / rfc[c - 1];
    }
  }
  // 3.13, against 1.24 of the point source alone.
  EXPECT_NEAR(number("select risk_value from ahq_risk where person_num = 1 and year_num = 1 and "
                     "StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and chemical_num = "
                     "0 and organ_num = 0"),
              all_sources, 1e-5);

  // The men of sector 4002 in that group and year: persons 1, 21, ..., 281, aged 8 (bin 1:
  // persons 1, 81, 161, 241), 28 (bin 2: 61, 141, 221), 48 (bin 3: 41, 121, 201, 281) and 68
  // (bin 4: 21, 101, 181, 261). Their benzene exposures by the formula above; the 95th
  // percentile of at most 15 persons is the largest: 2.57 (person 141) over all, and per bin
  // 1.58, 2.57, 2.22, 1.93 (bin 0, without persons, takes bin 1's). Durations 5, 13, 12, 20, 20.
  const std::string cell =
      " where year_num = 1 and StudyAreaID = 2 and FacilityID = 20 and SourceTypeID = 1 and "
      "hsect = 4002 and gender = 'M' and chemical_num = 1 and ";
  EXPECT_NEAR(number("select risk_value from pahq" + cell + "organ_num = 0"), 2.57 / 30, 1e-6);
  const double per_bin[5] = {1.58 / 30, 1.58 / 30, 2.57 / 30, 2.22 / 30, 1.93 / 30};
  EXPECT_NEAR(number("select risk_value from hq_l" + cell + "organ_num = 0"),
              (per_bin[0] * 5 + per_bin[1] * 13 + per_bin[2] * 12 + per_bin[3] * 20 +
               per_bin[4] * 20) / 70,
              1e-6);
  // The best 7 years lie within bin 2 (ages 18 - 29).
  EXPECT_NEAR(number("select risk_value from max7hq_l" + cell + "organ_num = 0"), per_bin[2],
              1e-6);
  // The 95th-percentile residency from bin 4's median age 60 lasts 36 years: ages 60 - 69, then
  // below 60 the rest of bin 4 (50 - 59) and 16 years of bin 3 (34 - 49); its 7-year windows
  // start at 34 to 63, the best within bin 3.
  const std::string period = cell + "organ_num = 0 and RP_percentile = '95' and agebin_num = 4";
  EXPECT_NEAR(number("select risk_value from hq_lt" + period),
              (per_bin[4] * 20 + per_bin[3] * 16) / 36, 1e-6);
  EXPECT_NEAR(number("select risk_value from max7hq_lt" + period), per_bin[3], 1e-6);
  // The lifetime cancer risk: the largest annual risk of each bin times its years, summed.
  const double cancer_bin[5] = {1.58, 1.58, 2.57, 2.22, 1.93};
  double lifetime = 0;
  const int years[5] = {5, 13, 12, 20, 20};
  for (int b = 0; b < 5; ++b) lifetime += 7.8e-6 * cancer_bin[b] / 70 * years[b];
  EXPECT_NEAR(number("select risk_value from lcr" + cell + "woe_id = 0"), lifetime, 1e-10);

  // Per group the seven bins hold every person of the sectors ranked: the modelled men live in the
  // even sectors 4002 to 4020, whose men the population database counts.
  const std::string men =
      qt::query_value(population_.conn(),
                      "select sum(PopCnt) from TotPop where Gender = 'M' and HSectID in "
                      "(select 4000 + 2 * seq from seq_1_to_10)");
  const char* all = " where year_num = 1 and StudyAreaID = 0 and FacilityID = 0 and "
                    "SourceTypeID = 0 and gender = 'M' and chemical_num = 0 and organ_num = 0";
  EXPECT_EQ(value(std::string("select sum(num_people) from hbf") + all), men);
  EXPECT_EQ(value(std::string("select sum(num_people) from phd") + all), men);
  EXPECT_EQ(value(std::string("select count(*) from phd") + all), "10");
  EXPECT_EQ(value(std::string("select round(cum_percentile, 5) from phd") + all +
                  " and `rank` = 10"),
            "1.00000");
  // Benzene alone stays below the first hazard bin's limit of 0.1 for every man of facility 20.
  const char* benzene = " where year_num = 1 and StudyAreaID = 2 and FacilityID = 20 and "
                        "SourceTypeID = 1 and gender = 'M' and chemical_num = 1 and organ_num = 0";
  EXPECT_EQ(value(std::string("select num_people from hbf") + benzene + " and bin_num = 1"), men);
}

// A population read that the server refuses ends the run with status 1, naming the statement
// and the server's text: the sample's AgePop as a view whose rows of sector 4007 and age bin 5
// (ages 45-64) cannot be read. Counting that bin, or the sector, as unknown would leave its
// people out of rbf_lt and prd_lt with status 0.
TEST_F(NoncancerRun, APopulationReadThatTheServerRefusesEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(make_results());
  qt::exec_script(population_.conn(),
                  "rename table AgePop to AgePopData;\n"
                  "create function readable(sector int, bin int, n int) returns int deterministic "
                  "begin if sector = 4007 and bin = 5 then signal sqlstate '45000' set "
                  "message_text = 'the rows of 4007 are damaged'; end if; return n; end;\n"
                  "create view AgePop as select HSectID, AgeBin, Gender, RaceID, "
                  "readable(HSectID, AgeBin, PopCnt) as PopCnt from AgePopData;\n");
  dir_.write("metrics.txt", metrics_control());
  const qt::ProgramRun r = qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string());
  EXPECT_EQ(r.status, 1);
  // The people of ages 0-4 of the men of 4007 are the first count that meets the damaged rows.
  const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
  EXPECT_EQ(last,
            "Error reading population count for sector 4007 and Gender M. the rows of 4007 are "
            "damaged (the statement: select PopCnt from AgePop where HSectID = 4007 and AgeBin = "
            "5 and Gender = 'M')\n")
      << r.err;
  EXPECT_EQ(value("select endtime is null from times"), "1");
  EXPECT_FALSE(std::filesystem::exists(export_file()));
}

// Runs of the sample in which no metric can write a row end with status 1 and the reason before
// the risk metrics database is made, and export nothing.
TEST_F(NoncancerRun, RunsWithoutAnyMetricAreRefusedAndSayWhy) {
  ASSERT_NO_FATAL_FAILURE(make_results());
  const std::string no_metric = "No metric can be produced: ";
  const struct {
    std::vector<std::pair<std::string, std::string>> changes;
    std::string reason;
  } cases[] = {
      // The sample's years are 1 and 2.
      {{{"analysis year", "1999"}},
       no_metric + "cancer_risk and noncancer_risk hold no row of the analysis year 1999; the "
                   "risk metrics database is not replaced.\n"},
      {{{"analysis year", "EACH"}},
       "Invalid selection for analysis year, EACH: give each, in lower case, for every year of "
       "the risk results, or a year.\n"},
      {{{"chemical aggregation_none", "false"},
        {"chemical aggregation_organ", "false"},
        {"chemical aggregation_woe", "false"},
        {"chemical aggregation_all", "false"}},
       no_metric + "no chemical aggregation is switched on (\"chemical aggregation_none\", "
                   "\"chemical aggregation_organ\", \"chemical aggregation_woe\" and \"chemical "
                   "aggregation_all\" are all false).\n"},
  };
  for (const auto& c : cases) {
    std::string control = metrics_control();
    for (const auto& [key, v] : c.changes) {
      control = std::regex_replace(control, std::regex("\n" + key + "=[^\n]*"),
                                   "\n" + key + "=" + v);
    }
    dir_.write("metrics.txt", control);
    const qt::ProgramRun r = qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string());
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), c.reason) << r.err;
    EXPECT_FALSE(std::filesystem::exists(export_file()));
    EXPECT_FALSE(qt::database_exists(admin_, metrics_));
  }
}

}  // namespace
}  // namespace quav
