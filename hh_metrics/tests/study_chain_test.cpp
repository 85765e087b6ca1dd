// The human-health chain of the READMEs on a new study written from their tables alone: hh_risk on
// the control file of hh_risk/README.md, the selection script of hh_metrics/README.md, then
// hh_metrics on the control file of hh_metrics/README.md with its export. The control files and
// the script are read out of the READMEs, so a README that no longer says what the programs read
// fails here. The study (tests/fixtures/study_*.sql): 40 persons, 10 in each of 4 home sectors,
// odd numbers men; 3 chemicals (benzene and formaldehyde with a unit risk factor and a weight of
// evidence, all three with a reference concentration and a target organ of their own); a foundry
// (facility 10, source type 1) and the area sources (facility 11, source type 2) of one study area;
// the years 2010 and 2011. One chemical properties database serves both programs. Figures of the
// metrics are checked against the arithmetic that hh_metrics/README.md gives for them; its rules of
// the results are also rebuilt by SQL on the bundled sample, which the last test runs as
// scripts/demo does. What a run needs of the server besides its reads (the rights its statements
// use on the risk metrics database, the connections it holds at once, a place among the runs that
// read its results) is met on the same study by users whose account or server gives less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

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

// What the chains below share: the test's connection, a work directory, the results and risk
// metrics databases the programs write, and the export of the metrics list.
class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override { qt::connect(admin_); }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(export_file(), ignored);
  }

  std::string export_file() const {
    return std::string(std::getenv("MYSQL_HOME")) + "/files/" + metrics_ + ".txt";
  }

  // A text with the database names of its study replaced by this test's (names_).
  std::string with_names(std::string text) const {
    for (const auto& [from, to] : names_) text = qt::replace_all(text, from, to);
    return text;
  }

  // hh_risk on `control`, then the selection script `selections` on the results database.
  void run_risk_and_select(const std::string& control, const std::string& selections) {
    dir_.write("study.txt", with_names(control));
    const qt::ProgramRun risk = qt::run_program(kHhRisk, {"study.txt"}, dir_.work().string());
    ASSERT_EQ(risk.status, 0) << risk.err;
    risk_err_ = risk.err;
    mysqlpp::Connection results(true);
    qt::connect(results, results_);
    qt::exec_script(results, with_names(selections));
  }

  // hh_metrics on `control`, with `changes` (whole lines) made to it and the export going to
  // export_file(), which is removed first; run with `env` (a user's login).
  qt::ProgramRun run_metrics(const std::string& control,
                             const std::vector<std::pair<std::string, std::string>>& changes,
                             const qt::EnvChanges& env = {}) {
    std::string text =
        std::regex_replace(with_names(control), std::regex("\nsim desc file=[^\n]*"), "");
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += "sim desc file=" + export_file() + "\n";
    for (const auto& [from, to] : changes) text = qt::replace_all(text, from, to);
    dir_.write("metrics.txt", text);
    std::error_code ignored;
    std::filesystem::remove(export_file(), ignored);
    return qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string(), "", env);
  }

  std::string value(const std::string& database, const std::string& sql) {
    qt::query_rows(admin_, "use `" + database + "`");
    return qt::query_value(admin_, sql);
  }
  double number(const std::string& database, const std::string& sql) {
    return std::stod(value(database, sql));
  }

  std::vector<std::pair<std::string, std::string>> names_;
  std::string risk_err_;
  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  const std::string results_ = qt::unique_db_name("study_rres");
  const std::string metrics_ = qt::unique_db_name("study_met");
  qt::DropOnExit drop_{{results_, metrics_}};
};

// The study written from the READMEs' tables, run on their control files and selection script.
class StudyChain : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    qt::exec_script_file(micro_.conn(), kFixtures + "/study_micro.sql");
    qt::exec_script_file(chemprops_.conn(), kFixtures + "/study_chemprops.sql");
    qt::exec_script_file(population_.conn(), kFixtures + "/study_population.sql");
    qt::exec_script_file(residency_.conn(), kFixtures + "/study_residency.sql");
    names_ = {{"study_risk_inhalation", results_}, {"study_risk_metrics", metrics_},
              {"study_chemprops", chemprops_.name()}, {"study_micro", micro_.name()},
              {"study_population", population_.name()}, {"study_residency", residency_.name()}};
  }

  void run_risk_and_select() {
    ChainTest::run_risk_and_select(qt::block_after(risk_readme_, "An example for an Ombrel"),
                                   qt::block_after(metrics_readme_, "The selection script"));
  }

  qt::ProgramRun run_metrics(const std::vector<std::pair<std::string, std::string>>& changes = {},
                             const qt::EnvChanges& env = {}) {
    return ChainTest::run_metrics(qt::block_after(metrics_readme_, "An example control file"),
                                  changes, env);
  }

  const std::string risk_readme_ = qt::read_file(kSource + "/hh_risk/README.md");
  const std::string metrics_readme_ = qt::read_file(kSource + "/hh_metrics/README.md");
  qt::ScratchDb micro_{"study_mic"};
  qt::ScratchDb chemprops_{"study_chp"};
  qt::ScratchDb population_{"study_pop"};
  qt::ScratchDb residency_{"study_res"};
};

TEST_F(StudyChain, TheReadmesControlFilesAndSelectionScriptRunTheChain) {
  // ---- hh_risk, then the selection tables by the README's script ----
  ASSERT_NO_FATAL_FAILURE(run_risk_and_select());
  // A clean study: no message but the connections.
  EXPECT_EQ(risk_err_,
            "Connection to chemical properties database succeeded.\n"
            "Connection to input inhalation database succeeded.\n");
  // 40 persons x 3 chemicals x 2 sources x 2 years = 480 records, every one joined to its person
  // and home sector; benzene and formaldehyde have a unit risk factor (320 cancer rows), all three
  // a reference concentration.
  const struct {
    const char* table;
    const char* rows;
  } risk_tables[] = {{"cancer_risk", "320"}, {"noncancer_risk", "480"}, {"chemicals", "3"},
                     {"Races", "2"},         {"sectors", "4"},          {"SourceTypes", "2"},
                     {"Facilities", "2"},    {"StudyAreas", "1"}};
  for (const auto& t : risk_tables) {
    EXPECT_EQ(value(results_, std::string("select count(*) from ") + t.table), t.rows) << t.table;
  }
  EXPECT_EQ(value(micro_.name(), "select count(*) from per_results"), "480");
  // Home sectors are the hsectID of the person's sectors row.
  EXPECT_EQ(value(results_, "select group_concat(distinct hsect order by hsect) from cancer_risk"),
            "7101,7102,7103,7104");
  // Units: person 4 breathes 1.4 ug/m3 of benzene from the foundry in 2010, so the risk is
  // 7.8e-6 per ug/m3 x 1.4 / 70 = 1.56e-7; and 0.05 ug/m3 of manganese, whose reference
  // concentration is 5e-5 mg/m3, so the hazard quotient is 0.05 / (1000 x 5e-5) = 1.
  const std::string person_4 =
      " where person_num = 4 and FacilityID = 10 and year_num = 2010 and chemical_num = ";
  EXPECT_NEAR(number(results_, "select risk_value from cancer_risk" + person_4 + "1"), 1.56e-7,
              1.56e-7 * 1e-5);
  EXPECT_NEAR(number(results_, "select risk_value from noncancer_risk" + person_4 + "3"), 1.0,
              1e-5);

  // ---- hh_metrics, every metric, the median residency percentile ----
  const qt::ProgramRun metrics = run_metrics();
  ASSERT_EQ(metrics.status, 0) << metrics.err;
  // Nothing but connections and progress: no warning, no missing population or residency row.
  std::istringstream lines(metrics.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.rfind("Calculating ", 0) == 0 ||
                std::regex_match(line, std::regex("Connection to .* database succeeded\\.")))
        << line;
  }
  EXPECT_EQ(value(metrics_, "select endtime >= begtime from times"), "1");

  // Every switch is on with one residency percentile: the 24 metrics of the README's table.
  EXPECT_EQ(value(metrics_, "select group_concat(metric_desc order by metric_num) from metrics"),
            "acr,ahq,lcr,pahq,rbf,hbf,prd,phd,sci,lcr_lt,rbf_lt,prd_lt,hq_l,max7hq_l,hbf_l,hbf_7_l,"
            "phd_l,phd_7_l,hq_lt,max7hq_lt,hbf_lt,hbf_7_lt,phd_lt,phd_7_lt");
  const std::string exported = qt::read_file(export_file());
  EXPECT_EQ(qt::occurrences(exported, "\r\n"), 24u);
  EXPECT_EQ(qt::occurrences(exported, "\n"), 24u);

  // Source groups: the two with risks, (1, 10, 1) and (1, 11, 2), their sums (1, 10, 0),
  // (1, 11, 0), (1, 0, 0), and the nine sums over the study area (0, F, T) for F in {10, 11, 0}
  // and T in {1, 2, 0}: 14, of which (0, 11, 1) and (0, 10, 2) hold no risk. Every person has a
  // risk in 14 groups: the 12 with risks and the study area's sums by source type, (1, 0, 1) and
  // (1, 0, 2). Cancer chemical entries: benzene, formaldehyde, weights of evidence 1 and 2, all
  // (5); noncancer: the three chemicals, organs 1, 2, 3, all (7).
  const struct {
    const char* table;
    const char* rows;
    const char* why;
  } metric_tables[] = {
      {"acr", "40", "one row per person"},
      {"ahq", "40", "one row per person"},
      {"acr_risk", "5600", "2 years x 40 persons x 5 entries x 14 groups"},
      {"ahq_risk", "7840", "2 years x 40 persons x 7 entries x 14 groups"},
      {"geo_xref", "56", "14 groups x 4 home sectors"},
      {"geo_xref_nc", "56", "14 groups x 4 home sectors"},
      {"sectors", "8", "4 home sectors, cancer and noncancer"},
      {"rbf", "1680", "2 years x 12 groups x 5 entries x 2 genders x 7 bins"},
      {"hbf", "2352", "2 years x 12 groups x 7 entries x 2 genders x 7 bins"},
      {"lcr_lt", "4800", "2 years x 12 groups x 2 genders x 4 sectors x 5 entries x 5 periods"},
      {"rbf_lt", "8400", "2 years x 12 groups x 5 entries x 2 genders x 5 periods x 7 bins"},
      {"Woes", "2", "weights of evidence 1 and 2"},
      {"organs", "3", "target organs 1, 2, 3"},
      {"critical_effects", "3", "one rfc effect per chemical"},
  };
  for (const auto& t : metric_tables) {
    EXPECT_EQ(value(metrics_, std::string("select count(*) from ") + t.table), t.rows)
        << t.table << ": " << t.why;
  }
  EXPECT_EQ(value(metrics_, "select sectorName from sectors where RType = 'C' and hsect = 7103"),
            "Quarry Row");
  EXPECT_EQ(value(metrics_, "select distinct RP_percentile from lcr_lt"), "50");

  // The annual cancer risk of person 4 in 2010 over all chemicals and sources: benzene 1.4 + 0.7
  // ug/m3 and formaldehyde 2.0 + 1.0 ug/m3, so 7.8e-6 x 2.1 / 70 + 1.3e-5 x 3.0 / 70 = 7.9114e-7.
  EXPECT_NEAR(number(metrics_, "select risk_value from acr_risk where year_num = 2010 and "
                               "person_num = 4 and chemical_num = 0 and woe_id = 0 and "
                               "StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0"),
              7.8e-6 * 2.1 / 70 + 1.3e-5 * 3.0 / 70, 7.9114e-7 * 1e-5);

  // ---- the README's "How the values are built", on the foundry's benzene of 2010 ----
  // Annual risk 7.8e-6 x 1.4 x (1 + (person mod 4) / 4) / 70 = 1.56e-7 x f; ages 2 + 7 p mod 70;
  // "individual percentile=95", age bins of 5, 13, 12, 20 and 20 years. The women of sector 7102:
  // person 20, age 2, f 1 (bin 0); 12, age 16, f 1 (bin 1); 14 and 16, ages 30 and 44, f 1.5 and 1
  // (bin 3: of two values the 95th percentile is the larger); 18, age 58, f 1.5 (bin 4). Bin 2 is
  // empty: (1.56e-7 + 2.34e-7) x 0.5 = 1.95e-7. The lifetime risk, not divided by 70:
  // 5 x 1.56e-7 + 13 x 1.56e-7 + 12 x 1.95e-7 + 20 x 2.34e-7 + 20 x 2.34e-7 = 1.4508e-5.
  const std::string foundry_benzene =
      " where year_num = 2010 and StudyAreaID = 1 and FacilityID = 10 and SourceTypeID = 1 and "
      "RaceID = 0 and chemical_num = 1 and woe_id = 0 and ";
  EXPECT_NEAR(number(metrics_, "select risk_value from lcr" + foundry_benzene +
                                   "hsect = 7102 and gender = 'F'"),
              1.4508e-5, 1.4508e-5 * 1e-5);
  // The men of sector 7101 (persons 1, 3, 5, 7, 9: ages 9, 23, 37, 51, 65, f 1.25, 1.75, 1.25,
  // 1.75, 1.25) fill bin 0 from bin 1: 5 x 1.95e-7 + 13 x 1.95e-7 + 12 x 2.73e-7 + 20 x 1.95e-7 +
  // 20 x 2.73e-7 = 1.6146e-5; those of 7103 alike. Sectors 7102 and 7104 (f 1.75, 1.25, 1.75,
  // 1.25, 1.75): 18 x 2.73e-7 + 12 x 1.95e-7 + 40 x 2.73e-7 = 1.8174e-5.
  // Ranked (prd): 7101 and 7103 first, then 7102 and 7104; percentage and cum_percentile are
  // fractions of the men of the four sectors (450, 462, 474 and 486 of 1872).
  const std::string men = foundry_benzene + "gender = 'M' and ";
  EXPECT_EQ(value(metrics_, "select group_concat(hsect order by hsect) from prd" + men +
                                "`rank` <= 2"),
            "7101,7103");
  EXPECT_NEAR(number(metrics_, "select cum_percentile from prd" + men + "`rank` = 2"),
              (450.0 + 474.0) / 1872.0, 1e-6);
  EXPECT_NEAR(number(metrics_, "select percentage from prd" + men + "hsect = 7102"),
              462.0 / 1872.0, 1e-6);
  EXPECT_NEAR(number(metrics_, "select risk_value from prd" + men + "hsect = 7104"), 1.8174e-5,
              1.8174e-5 * 1e-5);
  EXPECT_NEAR(number(metrics_, "select cum_percentile from prd" + men + "`rank` = 4"), 1.0, 1e-6);
  // Risk bins: the area sources' benzene is half the foundry's, so the men's lifetime risks are
  // 8.073e-6 and 9.087e-6, all four at most "cancer bin 2=1e-5": bin 2 holds the 1872 men.
  EXPECT_EQ(value(metrics_, "select group_concat(num_people order by bin_num) from rbf where "
                            "year_num = 2010 and StudyAreaID = 1 and FacilityID = 11 and "
                            "SourceTypeID = 2 and gender = 'M' and RaceID = 0 and "
                            "chemical_num = 1 and woe_id = 0"),
            "0,1872,0,0,0,0,0");
  // Incidence: P x S / n. The women of sector 7102 number 522 (study_population.sql); their five
  // risks are 1.56e-7 x (1 + 1.5 + 1 + 1.5 + 1).
  EXPECT_NEAR(number(metrics_, "select sci_ann from sci" + foundry_benzene +
                                   "hsect = 7102 and gender = 'F'"),
              522 * 9.36e-7 / 5, 522 * 9.36e-7 / 5 * 1e-5);
  // pahq: their manganese hazard quotients are 0.05 x f / (1000 x 5e-5) = f, and the 95th
  // percentile of five values is the largest.
  EXPECT_NEAR(number(metrics_, "select risk_value from pahq where year_num = 2010 and "
                               "StudyAreaID = 1 and FacilityID = 10 and SourceTypeID = 1 and "
                               "hsect = 7102 and gender = 'F' and RaceID = 0 and chemical_num = "
                               "3 and organ_num = 0"),
              1.5, 1e-5);

  // The people of every home sector, from the population database by hsectID and gender: the men
  // of the four sectors number 1872 and the women 2112 (study_population.sql), whichever bins
  // they fall into; the less-than-lifetime form counts them by the age bin where residency starts,
  // the population's bin above 69 in the last.
  const std::string all_sums =
      " where year_num = 2010 and StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and "
      "RaceID = 0 and chemical_num = 0 and ";
  for (const auto& [gender, people] : {std::pair{"M", "1872"}, std::pair{"F", "2112"}}) {
    const std::string which = all_sums + "gender = '" + gender + "' and ";
    EXPECT_EQ(value(metrics_, "select sum(num_people) from rbf" + which + "woe_id = 0"), people);
    EXPECT_EQ(value(metrics_, "select sum(num_people) from hbf" + which + "organ_num = 0"), people);
    EXPECT_EQ(value(metrics_, "select sum(num_people) from rbf_lt" + which +
                                  "woe_id = 0 and RP_percentile = '50'"),
              people);
  }
}

// The README's rules of the results where a looser reading of them gives other rows, on the study
// changed so that the readings part: all 40 persons live in sector 7101 and form one cell
// ("gender=all"), each with an exposure of its own (times 1 + person / 1000); persons 1 to 8
// commute, with no foundry record, and person 9 breathes nothing of the foundry; the median
// residency from age bin 4 lasts 71 years.
TEST_F(StudyChain, TheReadmesRulesWhereOtherReadingsWouldGiveOtherRows) {
  qt::exec_script(micro_.conn(), R"(
    update persons set hsect = 1;
    update results set AvgExp = AvgExp * (1 + personID / 1000);
    delete from results where FacilityID = 10 and personID <= 8;
    update results set AvgExp = 0 where FacilityID = 10 and personID = 9;
  )");
  qt::query_rows(residency_.conn(),
                 "update res_period set res_per = 71 where percentile = '50' and beg_age = 50");
  ASSERT_NO_FATAL_FAILURE(run_risk_and_select());
  const qt::ProgramRun run = run_metrics({{"\ngender=each\n", "\ngender=all\n"}});
  ASSERT_EQ(run.status, 0) << run.err;

  // The exposure factor of person p: 1 + (p mod 4) / 4 of the study, times its own 1 + p / 1000.
  auto factor = [](int p) { return (1 + (p % 4) / 4.0) * (1 + p / 1000.0); };
  const std::string cell =
      " where year_num = 2010 and hsect = 7101 and gender = ' ' and RaceID = 0 and ";
  auto group = [](int area, int facility, int source) {
    return "StudyAreaID = " + std::to_string(area) + " and FacilityID = " +
           std::to_string(facility) + " and SourceTypeID = " + std::to_string(source) + " and ";
  };

  // Incidence, P x S / n: the 960 people of sector 7101 (450 men, 510 women) times the foundry's
  // benzene risks of 2010 (1.56e-7 x factor) of persons 10 to 40 over all 40 modelled persons of
  // the sector, not over the 32 with a row.
  double risks = 0;
  for (int p = 10; p <= 40; ++p) risks += 1.56e-7 * factor(p);
  const std::string benzene = "chemical_num = 1 and woe_id = 0";
  EXPECT_NEAR(number(metrics_, "select sci_ann from sci" + cell + group(1, 10, 1) + benzene),
              960 * risks / 40, 960 * risks / 40 * 1e-5);
  // So the incidence of a sum of groups is the sum of theirs: the study area's sources are the
  // foundry's (its only source type) and the area sources'.
  auto incidence = [&](int area, int facility, int source) {
    return number(metrics_, "select sci_ann from sci" + cell + group(area, facility, source) +
                                benzene);
  };
  const double summed = incidence(1, 10, 0) + incidence(1, 11, 0);
  EXPECT_NEAR(incidence(1, 0, 0), summed, summed * 1e-5);

  // pahq: the 40 hazard quotients of the area sources' manganese, 0.05 x 0.5 x factor / (1000 x
  // 5e-5), at "individual percentile=95": the weights 1/40 summed in single precision reach 0.95
  // at the 39th value (person 35), not at the 38th (person 31) that k/N >= 0.95 gives.
  std::vector<double> quotients;
  for (int p = 1; p <= 40; ++p) quotients.push_back(0.5 * factor(p));
  std::sort(quotients.begin(), quotients.end());
  EXPECT_NEAR(number(metrics_, "select risk_value from pahq" + cell + group(1, 11, 2) +
                                   "chemical_num = 3 and organ_num = 0"),
              quotients[38], 1e-5);
  EXPECT_GT(quotients[38] - quotients[37], 1e-3);

  // A sum of exactly 0 has no annual row: person 9's rows of 0 are those of the foundry's own
  // group, and of its 14 groups of 2010 (all chemicals) the five sums of the foundry's records
  // alone, (1, 10, 0), (1, 0, 1), (0, 10, 1), (0, 10, 0) and (0, 0, 1), have none.
  for (const auto& [table, entry] : {std::pair{"acr_risk", "woe_id"}, {"ahq_risk", "organ_num"}}) {
    const std::string person = std::string(" from ") + table + " where person_num = 9 and ";
    EXPECT_EQ(value(metrics_, "select group_concat(distinct concat_ws(',', StudyAreaID, "
                              "FacilityID, SourceTypeID))" + person + "risk_value = 0"),
              "1,10,1")
        << table;
    EXPECT_EQ(value(metrics_, "select count(*)" + person + "year_num = 2010 and chemical_num = 0 "
                              "and " + entry + " = 0"),
              "9")
        << table;
  }

  // Residencies that compute nothing: the median ones of age bins 0 to 2 last 6, 6 and 3 years,
  // too short for a 7-year window (study_residency.sql), and the one of bin 4 now does not fit
  // into the ages 0 to 69: no value rows, and rows of 0 people in the bins.
  EXPECT_EQ(value(metrics_, "select group_concat(distinct agebin_num) from max7hq_lt"), "3");
  EXPECT_EQ(value(metrics_, "select concat(sum(agebin_num = 3 and num_people > 0) > 0, ' ', "
                            "sum(if(agebin_num <> 3, num_people, 0))) from hbf_7_lt"),
            "1 0");
  const std::string too_long = " where RP_percentile = '50' and agebin_num = 4";
  for (const char* table : {"lcr_lt", "hq_lt", "max7hq_lt"}) {
    EXPECT_EQ(value(metrics_, std::string("select count(*) from ") + table + too_long), "0")
        << table;
  }
  for (const auto& [table, lifetime] :
       {std::pair{"rbf_lt", "rbf"}, {"hbf_lt", "hbf"}, {"hbf_7_lt", "hbf"}}) {
    EXPECT_EQ(value(metrics_, std::string("select concat(count(*), ' ', sum(num_people)) from ") +
                                  table + too_long),
              value(metrics_, std::string("select count(*) from ") + lifetime) + " 0")
        << table;
  }
  // Each calculator names the cells it could not compute, in the same words for the hazard.
  for (const auto& [step, table] : {std::pair{"LCR_lt", "lcr"}, {"HQ_lt", "hq_l"}}) {
    EXPECT_TRUE(qt::contains(run.err, std::string("Calculating ") + step +
                                          "\nWent below age bin #0 when calculating "
                                          "less-than-lifetime cancer risk (" +
                                          value(metrics_, std::string("select count(*) from ") +
                                                              table) +
                                          " cases).\n"))
        << run.err;
  }
}

// Every table of a database but `times` (the run's clock), each row as its fields, the rows in
// the order of all their columns.
std::map<std::string, Rows> tables_of(mysqlpp::Connection& conn, const std::string& db) {
  std::map<std::string, Rows> tables;
  for (const auto& t : qt::query_rows(
           conn, "select table_name, count(*) from information_schema.columns where "
                 "table_schema = '" + db + "' and table_name <> 'times' group by table_name")) {
    std::string order;
    for (int c = 1; c <= std::stoi(t[1]); ++c) order += (c > 1 ? ", " : "") + std::to_string(c);
    tables[t[0]] =
        qt::query_rows(conn, "select * from `" + db + "`.`" + t[0] + "` order by " + order);
  }
  return tables;
}

// Records of source type 0, and of a facility 0 that the study area's Facilities holds, belong to
// no source group: the warning counts them, every metric runs (genders and races each), and every
// table is the one written without them. A group of an id 0 would be the sum over that dimension,
// walked twice by the metrics.
TEST_F(StudyChain, RecordsOfSourceType0AndFacility0AreInNoMetric) {
  // The foundry's benzene of 2010 once more under source type 0 (40 records, each with a cancer
  // risk and a hazard quotient), and the manganese of 2011 from facility 0 (40 hazard quotients).
  qt::exec_script(micro_.conn(), R"(
    insert into Facilities values (0, 'Unassigned sources', 'Whole study area', 41.5, -72.1, 1);
    insert into results (personID, StudyAreaID, FacilityID, SourceTypeID, chemical_num,
        risk_timestep, AvgExp)
      select seq, 1, 10, 0, 1, 2010, 1.4 from seq_1_to_40;
    insert into results (personID, StudyAreaID, FacilityID, SourceTypeID, chemical_num,
        risk_timestep, AvgExp)
      select seq, 1, 0, 2, 3, 2011, 0.05 from seq_1_to_40;
  )");
  ASSERT_NO_FATAL_FAILURE(run_risk_and_select());
  const std::vector<std::pair<std::string, std::string>> each_race = {{"\nrace=all\n",
                                                                       "\nrace=each\n"}};

  const qt::ProgramRun with = run_metrics(each_race);
  ASSERT_EQ(with.status, 0) << with.err;
  // 320 cancer rows of the study and 40 of source type 0; 480 hazard rows and 80 outside.
  EXPECT_TRUE(std::regex_search(
      with.err, std::regex("\nWarning: 40 of 360 cancer_risk rows \\([0-9.]+% of the cancer "
                           "risk\\) and 80 of 560 noncancer_risk rows \\([0-9.]+% of the "
                           "hazard\\) belong to no source group")))
      << with.err;
  EXPECT_EQ(value(metrics_, "select count(*) from metrics"), "24");
  const auto tables_with = tables_of(admin_, metrics_);

  mysqlpp::Connection results(true);
  qt::connect(results, results_);
  for (const char* table : {"cancer_risk", "noncancer_risk"}) {
    qt::query_rows(results, std::string("delete from ") + table +
                                " where SourceTypeID = 0 or FacilityID = 0");
  }
  qt::query_rows(micro_.conn(), "delete from per_results where SourceTypeID = 0 or FacilityID = 0");
  const qt::ProgramRun without = run_metrics(each_race);
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(without.err.find("Warning"), std::string::npos) << without.err;
  const auto tables_without = tables_of(admin_, metrics_);

  ASSERT_EQ(tables_with.size(), tables_without.size());
  for (const auto& [table, rows] : tables_without) {
    const auto it = tables_with.find(table);
    ASSERT_NE(it, tables_with.end()) << table;
    EXPECT_EQ(it->second.size(), rows.size()) << table;
    EXPECT_TRUE(it->second == rows) << table;
  }
}

// What a run needs of the server besides its reads, met by a user whose account or server gives
// less: each shortfall is refused before the risk metrics database of a first run is replaced,
// every table of it as it was; a user given exactly what the run needs runs every metric.
class ServerNeeds : public StudyChain {
 protected:
  // The connections a run holds at once (hh_metrics/README.md): its three, the microenvironmental
  // database, two Ombrel population databases (a chain's and the incidence's), the rows' writer,
  // the interrupt of a stream, and the two bulk writers of the 70-year hazard.
  static constexpr int kRunConnections = 10;

  void SetUp() override {
    StudyChain::SetUp();
    ASSERT_NO_FATAL_FAILURE(run_risk_and_select());
    const qt::ProgramRun first = run_metrics();
    ASSERT_EQ(first.status, 0) << first.err;
    previous_ = qt::table_checksums(admin_, metrics_);
  }

  qt::ProgramRun run_as(const qt::ScratchUser& user) { return run_metrics({}, user.login()); }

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

  // Every switch is on with one residency percentile: the 24 metrics of the README's table.
  void expect_every_metric(const qt::ProgramRun& r) {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(value(metrics_, "select group_concat(metric_desc order by metric_num) from metrics"),
              "acr,ahq,lcr,pahq,rbf,hbf,prd,phd,sci,lcr_lt,rbf_lt,prd_lt,hq_l,max7hq_l,hbf_l,"
              "hbf_7_l,phd_l,phd_7_l,hq_lt,max7hq_lt,hbf_lt,hbf_7_lt,phd_lt,phd_7_lt");
    EXPECT_EQ(value(metrics_, "select endtime >= begtime from times"), "1");
  }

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
    expect_refused(run_as(user), "User " + user.name() + "@localhost may not "
                                              "replace " + metrics_ + ": it lacks " + c.lacking +
                                              " there.");
  }
  // Exactly the rights the README lists: every metric.
  const qt::ScratchUser user("needs_rights");
  grant(user.account(), "drop, create, create temporary tables, insert, update, select");
  expect_every_metric(run_as(user));
}

TEST_F(ServerNeeds, ARunTheUsersConnectionsCannotServeIsRefusedBeforeTheDrop) {
  const qt::ScratchUser user("needs_conn");
  grant(user.account(), "all privileges");
  qt::exec_script(admin_, "grant usage on *.* to " + user.account() +
                              " with max_user_connections " +
                              std::to_string(kRunConnections - 1));
  expect_refused(run_as(user),
                 "The run needs 10 connections to the server at once, and the server refused the "
                 "10th: User '" + user.name() + "' has exceeded the 'max_user_connections' "
                 "resource (current value: 9).");
  // As many as the run holds at once: no step connects beyond them.
  qt::exec_script(admin_, "grant usage on *.* to " + user.account() +
                              " with max_user_connections " + std::to_string(kRunConnections));
  expect_every_metric(run_as(user));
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
  expect_refused(run_as(user), "The risk results database " + results_ +
                                                " is read by 2 runs already; run again once one "
                                                "has ended.");
  runs[1].disconnect();
  expect_every_metric(run_as(user));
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
  const qt::ProgramRun r = run_as(user);
  limit.restore();
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("Error opening output risk metrics database: " + metrics_ +
                        " is not replaced\\. The run needs 10 connections to the server at "
                        "once, and the server refused the [0-9]+th: Too many connections\\.\n")))
      << r.err;
  EXPECT_EQ(qt::table_checksums(admin_, metrics_), previous_);
}

// The bundled sample study as scripts/demo runs it: hh_risk on hh_risk/sample/inhalation, the
// selection script of hh_metrics/sample, then hh_metrics on its control file.
class DemoStudyChain : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    const std::pair<qt::ScratchDb*, std::string> loads[] = {
        {&micro_, kRiskSample + "/demo_micro.sql"},
        {&chemprops_inh_, kRiskSample + "/demo_chemprops_inh.sql"},
        {&chemprops_, kMetricsSample + "/databases/demo_chemprops_metrics.sql"},
        {&population_, kMetricsSample + "/databases/demo_ombrel_pop.sql"},
        {&residency_, kSource + "/hh_risk/sample/ingestion/demo_residency.sql"}};
    for (const auto& [db, file] : loads) qt::exec_script_file(db->conn(), file);
    names_ = {{"demo_risk_inhalation", results_}, {"demo_risk_metrics", metrics_},
              {"demo_micro", micro_.name()}, {"demo_chemprops_inh", chemprops_inh_.name()},
              {"demo_chemprops_metrics", chemprops_.name()},
              {"demo_ombrel_pop", population_.name()}, {"demo_residency", residency_.name()}};
  }

  const std::string kRiskSample = kSource + "/hh_risk/sample/inhalation";
  const std::string kMetricsSample = kSource + "/hh_metrics/sample";
  qt::ScratchDb micro_{"smp_mic"};
  qt::ScratchDb chemprops_inh_{"smp_chi"};
  qt::ScratchDb chemprops_{"smp_chm"};
  qt::ScratchDb population_{"smp_pop"};
  qt::ScratchDb residency_{"smp_ed"};
};

// The rules of hh_metrics/README.md's "Reading the results", each rebuilt by SQL from the tables
// it speaks of over the whole sample, and the README's figures of the sample.
TEST_F(DemoStudyChain, TheReadmesRulesOfTheResultsHoldOnTheBundledSample) {
  ASSERT_NO_FATAL_FAILURE(run_risk_and_select(qt::read_file(kRiskSample + "/control.txt"),
                                              qt::read_file(kMetricsSample + "/selections.sql")));
  const qt::ProgramRun run = run_metrics(qt::read_file(kMetricsSample + "/control.txt"), {});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string pop = "`" + population_.name() + "`.";
  auto rows = [&](const std::string& sql) { return value(metrics_, sql); };

  // Groups: the annual tables and the cross-references hold the sums (A, 0, S) besides the 26
  // source groups with home sectors, which every other table holds alone.
  const std::string groups =
      "select concat(count(*), ' ', sum(StudyAreaID <> 0 and FacilityID = 0 and SourceTypeID <> "
      "0)) from (select distinct StudyAreaID, FacilityID, SourceTypeID from ";
  for (const char* table : {"acr_risk", "ahq_risk", "geo_xref", "geo_xref_nc"}) {
    EXPECT_EQ(rows(groups + table + ") g"), "31 5") << table;
  }
  for (const char* table :
       {"lcr", "lcr_lt", "rbf", "rbf_lt", "prd", "prd_lt", "sci", "pahq", "hq_l", "max7hq_l",
        "hq_lt", "max7hq_lt", "hbf", "hbf_l", "hbf_7_l", "hbf_lt", "hbf_7_lt", "phd", "phd_l",
        "phd_7_l", "phd_lt", "phd_7_lt"}) {
    EXPECT_EQ(rows(groups + table + ") g"), "26 0") << table;
  }

  // Size: every row of the run, and those of the nine less-than-lifetime tables.
  long long all = 0, residencies = 0;
  for (const auto& t : qt::query_rows(admin_, "select table_name from information_schema.tables "
                                              "where table_schema = '" + metrics_ + "'")) {
    const long long n = std::stoll(rows("select count(*) from `" + t[0] + "`"));
    all += n;
    if (t[0].size() > 3 && t[0].compare(t[0].size() - 3, 3, "_lt") == 0) residencies += n;
  }
  EXPECT_EQ(all, 791001);
  EXPECT_EQ(residencies, 519400);

  // The tables below are rebuilt in temporary tables of the test's session, keyed for the joins.
  auto keyed = [&](const std::string& name, const std::string& key, const std::string& select) {
    qt::query_rows(admin_, "use `" + metrics_ + "`");
    qt::query_rows(admin_, "create temporary table " + name + " (primary key (" + key + ")) " +
                               select);
  };
  // The people of each home sector and gender (the sample sums its races): TotPop's, and those
  // of each age bin of the run, each AgePop row's share of the bin (single precision) rounded
  // half up before the rows are added, and the exact sum of the shares.
  keyed("sector_people", "hsect, gender",
        "select HSectID as hsect, Gender as gender, sum(PopCnt) as people from " + pop +
            "TotPop group by 1, 2");
  keyed("agebin_people", "hsect, gender, agebin_num",
        "select HSectID as hsect, Gender as gender, agebin_num, sum(floor(cast(PopCnt * share "
        "as float) + 0.5)) as people, sum(PopCnt * share) as exact from (select p.HSectID, "
        "p.Gender, b.agebin_num, p.PopCnt, cast((least(b.hi, least(a.MaxAge, 69)) - "
        "greatest(b.lo, a.MinAge) + 1) / (least(a.MaxAge, 69) - a.MinAge + 1) as float) as share "
        "from " + pop + "AgePop p join " + pop + "Ages a on a.AgeBin = p.AgeBin join (select "
        "agebin_num, cast(max_age as signed) as hi, cast(max_age as signed) - cast(duration as "
        "signed) + 1 as lo from agebins where RType = 'C') b on least(b.hi, least(a.MaxAge, 69)) "
        ">= greatest(b.lo, a.MinAge)) s group by 1, 2, 3");

  // Incidence: every row is P x S / n (P of TotPop, S the risks of the cell's persons in the
  // group, n every modelled person of the sector and gender), and every cell of a source group in
  // which a person has a risk has its row.
  keyed("cell_risks",
        "hsect, gender, year_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, woe_id",
        "select a.hsect, a.gender, r.year_num, r.StudyAreaID, r.FacilityID, r.SourceTypeID, "
        "r.chemical_num, r.woe_id, sum(r.risk_value) as total, n.persons from acr a join acr_risk "
        "r on r.person_num = a.person_num join (select hsect, gender, count(*) as persons from "
        "acr group by 1, 2) n on n.hsect = a.hsect and n.gender = a.gender where not "
        "(r.StudyAreaID <> 0 and r.FacilityID = 0 and r.SourceTypeID <> 0) group by 1, 2, 3, 4, "
        "5, 6, 7, 8");
  EXPECT_EQ(rows("select concat(count(*), ' ', sum(abs(s.sci_ann - p.people * c.total / "
                 "c.persons) <= 1e-5 * s.sci_ann)) from cell_risks c join sci s using (hsect, "
                 "gender, year_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num, woe_id) "
                 "join sector_people p using (hsect, gender)"),
            "4900 4900");
  EXPECT_EQ(rows("select count(*) from cell_risks"), "4900");

  // Bins: a sector's people in the first bin whose limit is at least its stored value, in every
  // cell where it has a value; seven rows per cell of a group with home sectors.
  // The first bin whose limit is at least the value, bin 7 above every limit.
  auto bin_of = [](const std::string& kind, const std::string& value) {
    return "coalesce((select min(bin_num) from riskbins where RType = '" + kind +
           "' and max_value >= " + value + "), 7)";
  };
  for (const auto& [table, source, kind, entry, bin_rows] :
       {std::tuple{"rbf", "lcr", "C", "woe_id", "5096"},
        {"hbf", "pahq", "NC", "organ_num", "6552"}}) {
    const std::string keys = std::string("year_num, StudyAreaID, FacilityID, SourceTypeID, ") +
                             "gender, RaceID, chemical_num, " + entry + ", bin_num";
    const std::string expected = std::string("expected_") + table;
    keyed(expected, keys,
          "select year_num, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, "
          "chemical_num, " + std::string(entry) + ", " + bin_of(kind, "v.risk_value") +
              " as bin_num, sum(p.people) as people from " +
              source + " v join sector_people p using (hsect, gender) group by 1, 2, 3, 4, 5, 6, "
              "7, 8, 9");
    EXPECT_EQ(rows(std::string("select concat(count(*), ' ', sum(b.num_people <> ifnull(e.people, "
                               "0))) from ") +
                   table + " b left join " + expected + " e using (" + keys + ")"),
              std::string(bin_rows) + " 0")
        << table;
  }

  // The people of a residency's age bin: every rbf_lt row counts them with the shares of AgePop
  // rounded row by row; rounded once per bin count, they would miss rows.
  keyed("expected_rbf_lt",
        "RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, gender, "
        "RaceID, chemical_num, woe_id, bin_num",
        "select RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, "
        "gender, RaceID, chemical_num, woe_id, " + bin_of("C", "l.risk_value") +
            " as bin_num, sum(p.people) as people, "
            "floor(sum(p.exact) + 0.5) as rounded_once from lcr_lt l join agebin_people p using "
            "(hsect, gender, agebin_num) group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11");
  EXPECT_EQ(rows("select concat(count(*), ' ', sum(b.num_people <> ifnull(e.people, 0)), ' ', "
                 "sum(b.num_people <> ifnull(e.rounded_once, 0)) > 0) from rbf_lt b left join "
                 "expected_rbf_lt e using (RP_percentile, agebin_num, year_num, StudyAreaID, "
                 "FacilityID, SourceTypeID, gender, RaceID, chemical_num, woe_id, bin_num)"),
            "50960 0 1");

  // Who is counted: the rows of each study area's sources and of all sources, year 1, all
  // chemicals: study area 1's women, study area 2's women and men; the totals count the people of
  // the sectors and genders with a modelled person, 31,020 of TotPop's 61,950.
  const std::string all_chemicals =
      "select sum(num_people) from rbf where year_num = 1 and chemical_num = 0 and woe_id = 0 and "
      "FacilityID = 0 and SourceTypeID = 0 and StudyAreaID = ";
  EXPECT_EQ(rows(all_chemicals + "1"), "15930");
  EXPECT_EQ(rows(all_chemicals + "2"), "31020");
  EXPECT_EQ(rows(all_chemicals + "0"), "31020");
  EXPECT_EQ(rows("select sum(PopCnt) from " + pop + "TotPop"), "61950");

  // Rows of 0 that mean "not computed": the median residency from age bin 2 lasts 4 years.
  const std::string short_residency = " where RP_percentile = '50' and agebin_num = 2";
  EXPECT_EQ(rows("select concat(count(*), ' ', sum(num_people)) from hbf_7_lt" + short_residency),
            "6552 0");
  EXPECT_EQ(rows("select count(*) from max7hq_lt" + short_residency), "0");

  // The figures of "How the values are built", from the README's arithmetic.
  const std::string refinery_benzene =
      " where year_num = 1 and StudyAreaID = 1 and FacilityID = 10 and SourceTypeID = 1 and "
      "hsect = 4001 and gender = 'F' and chemical_num = 1 and woe_id = 0";
  const std::string all_of_4001 =
      " where year_num = 1 and StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0 and "
      "hsect = 4001 and gender = 'F' and chemical_num = 0 and organ_num = 0";
  const struct {
    std::string sql;
    double expected;
  } figures[] = {
      {"select risk_value from lcr" + refinery_benzene,
       5 * 2.13943e-7 + 13 * 1.97786e-7 + 12 * 1.81629e-7 + 20 * 2.70214e-7 + 20 * 2.52943e-7},
      {"select risk_value from lcr_lt" + refinery_benzene +
           " and RP_percentile = '50' and agebin_num = 0",
       3 * 2.13943e-7 + 4 * 1.97786e-7},
      {"select risk_value from lcr_lt" + refinery_benzene +
           " and RP_percentile = '50' and agebin_num = 4",
       13 * 2.52943e-7},
      {"select sci_ann from sci" + refinery_benzene, 1584 * (1.76614e-6 / 12)},
      {"select risk_value from pahq" + all_of_4001, 3.47071},
      {"select risk_value from hq_l" + all_of_4001,
       (5 * 2.50041 + 13 * 2.98556 + 12 * 3.47071 + 20 * 3.41111 + 20 * 3.0271) / 70},
      {"select risk_value from max7hq_l" + all_of_4001, 3.47071},
      {"select percentage from prd where year_num = 1 and StudyAreaID = 1 and FacilityID = 10 "
       "and SourceTypeID = 1 and gender = 'F' and chemical_num = 1 and woe_id = 0 and `rank` = 1 "
       "and hsect = 4007",
       1512.0 / 15930},
  };
  for (const auto& f : figures) {
    EXPECT_NEAR(number(metrics_, f.sql), f.expected, f.expected * 2e-5) << f.sql;
  }
}

}  // namespace
}  // namespace quav
