// The human-health chain of the READMEs on a new study written from their tables alone: hh_risk on
// the control file of hh_risk/README.md, the selection script of hh_metrics/README.md, then
// hh_metrics on the control file of hh_metrics/README.md with its export. The control files and
// the script are read out of the READMEs, so a README that no longer says what the programs read
// fails here. The study (tests/fixtures/study_*.sql): 40 persons, 10 in each of 4 home sectors,
// odd numbers men; 3 chemicals (benzene and formaldehyde with a unit risk factor and a weight of
// evidence, all three with a reference concentration and a target organ of their own); a foundry
// (facility 10, source type 1) and the area sources (facility 11, source type 2) of one study area;
// the years 2010 and 2011. One chemical properties database serves both programs. Figures of the
// metrics are checked against the arithmetic that hh_metrics/README.md gives for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "db_support.h"
#include "readme_text.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

const std::string kHhRisk = HH_RISK_EXE;
const std::string kHhMetrics = HH_METRICS_EXE;
const std::string kFixtures = HH_METRICS_FIXTURES;
const std::string kSource = QUAV_SOURCE_DIR;

class StudyChain : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(micro_.conn(), kFixtures + "/study_micro.sql");
    qt::exec_script_file(chemprops_.conn(), kFixtures + "/study_chemprops.sql");
    qt::exec_script_file(population_.conn(), kFixtures + "/study_population.sql");
    qt::exec_script_file(residency_.conn(), kFixtures + "/study_residency.sql");
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(export_file(), ignored);
  }

  std::string export_file() const {
    return std::string(std::getenv("MYSQL_HOME")) + "/files/" + metrics_ + ".txt";
  }

  // A README's text with the study's database names of its examples replaced by this test's.
  std::string with_names(std::string text) const {
    const std::pair<const char*, std::string> names[] = {
        {"study_risk_inhalation", results_}, {"study_risk_metrics", metrics_},
        {"study_chemprops", chemprops_.name()}, {"study_micro", micro_.name()},
        {"study_population", population_.name()}, {"study_residency", residency_.name()}};
    for (const auto& [from, to] : names) text = qt::replace_all(text, from, to);
    return text;
  }

  // hh_risk on the control file of hh_risk/README.md, then the selection script of this README.
  void run_risk_and_select() {
    dir_.write("study.txt", with_names(qt::block_after(risk_readme_, "An example for an Ombrel")));
    const qt::ProgramRun risk = qt::run_program(kHhRisk, {"study.txt"}, dir_.work().string());
    ASSERT_EQ(risk.status, 0) << risk.err;
    risk_err_ = risk.err;
    mysqlpp::Connection results(true);
    qt::connect(results, results_);
    qt::exec_script(results, qt::block_after(metrics_readme_, "The selection script"));
  }

  // hh_metrics on the README's example control file, with `changes` (whole lines) made to it and
  // the export going to export_file(), which is removed first.
  qt::ProgramRun run_metrics(const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    std::string control = std::regex_replace(
        with_names(qt::block_after(metrics_readme_, "An example control file")),
        std::regex("\nsim desc file=[^\n]*"), "\nsim desc file=" + export_file());
    for (const auto& [from, to] : changes) control = qt::replace_all(control, from, to);
    dir_.write("metrics.txt", control);
    std::error_code ignored;
    std::filesystem::remove(export_file(), ignored);
    return qt::run_program(kHhMetrics, {"metrics.txt"}, dir_.work().string());
  }

  std::string value(const std::string& database, const std::string& sql) {
    qt::query_rows(admin_, "use `" + database + "`");
    return qt::query_value(admin_, sql);
  }
  double number(const std::string& database, const std::string& sql) {
    return std::stod(value(database, sql));
  }

  const std::string risk_readme_ = qt::read_file(kSource + "/hh_risk/README.md");
  const std::string metrics_readme_ = qt::read_file(kSource + "/hh_metrics/README.md");
  std::string risk_err_;
  mysqlpp::Connection admin_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb micro_{"study_mic"};
  qt::ScratchDb chemprops_{"study_chp"};
  qt::ScratchDb population_{"study_pop"};
  qt::ScratchDb residency_{"study_res"};
  const std::string results_ = qt::unique_db_name("study_rres");
  const std::string metrics_ = qt::unique_db_name("study_met");
  qt::DropOnExit drop_{{results_, metrics_}};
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

}  // namespace
}  // namespace quav
