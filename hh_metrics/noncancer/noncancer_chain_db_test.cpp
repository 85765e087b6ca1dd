// The noncancer chains against the throwaway server: the Ombrel population database opened when a
// hazard-bin or ranking metric is asked for, the clean-up of the temporary tables after a
// complete chain, and what stays after a chain that stopped.
#include "tests/noncancer_fixture.h"

namespace quav::noncancer_test {
namespace {

// Fixture for the Ombrel and Pondrel chains alone, run without their drivers; it prepares only
// what the chains read and the tables they may drop.
class NoncancerChain : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    // The control table starts empty, so each test decides whether the "ombrel pop database" row
    // exists and what it names.
    qt::exec_script(results_.conn(),
                    "create table control (control_info varchar(40) not null, "
                    "control_value varchar(190), primary key (control_info));\n");
    // Creates the staging table and the two population tables in advance, so each test can see
    // from what remains which ones the chain dropped.
    qt::exec_script(metrics_.conn(),
                    "create table tmp_ahq_risk (person_num int unsigned not null);\n"
                    "create table ombrel_pop_nc (sector int unsigned not null);\n"
                    "create table ombrel_pop_agebin_nc (sector int unsigned not null);\n");
  }

  // Each call gets a new population connection that is not yet attached to any database; the chain
  // opens it only when a hazard-bin or ranking switch is on.
  Call ombrel_chain() {
    mysqlpp::Connection population(true);
    return call(
        [&] { return run().ombrel_noncancer_chain(results_.conn(), metrics_.conn(), population); });
  }
};

// The chain succeeds without a control row, so it never tried to open the population database;
// that is the case when neither calc_hbf nor calc_phd is set.
TEST_F(NoncancerChain, WithoutSwitchesOnlyTheStagingTableGoes) {
  const Call c = ombrel_chain();
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "");
  EXPECT_FALSE(table_exists("tmp_ahq_risk"));
  EXPECT_TRUE(table_exists("ombrel_pop_nc"));  // not the chain's: no count was asked for
  // The Pondrel chain takes the same switches and needs no population database, so it also ends
  // with status 0 and no message.
  const Call pondrel = call([&] { return run().pondrel_noncancer_chain(metrics_.conn()); });
  EXPECT_EQ(pondrel.status, 0);
  EXPECT_EQ(pondrel.err, "");
}

// The control row names the fixture's population database. Only calc_hbf is set, so no calculator
// runs, because each hbf step also needs its pahq, hq_l or hq_lt switch. The run still opens the
// database and drops all three tables.
TEST_F(NoncancerChain, HazardBinsAloneOpenThePopulationDatabaseAndCleanUp) {
  insert_control_row(results_.conn(), "ombrel pop database", population_.name());
  run().calc_hbf = true;
  const Call c = ombrel_chain();
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "");
  for (const char* table : {"tmp_ahq_risk", "ombrel_pop_nc", "ombrel_pop_agebin_nc"}) {
    EXPECT_FALSE(table_exists(table)) << table;
  }
}

// Three ways the population database can fail to open, checked in turn on the same fixture: no
// row, a row naming no existing database, and an empty name.
TEST_F(NoncancerChain, UnreachablePopulationDatabaseStopsTheRun) {
  run().calc_phd = true;
  Call c = ombrel_chain();
  EXPECT_EQ(c.status, 1);
  // The value is looked for where hh_risk writes it.
  EXPECT_EQ(c.err, "Failed to find value in the control table of the risk results database " +
                       results_.name() +
                       " for ombrel pop database\nhh_risk fills that table from its own control "
                       "file: give the key to hh_risk's control file, or add the row to that "
                       "table (hh_metrics' own control file is not read for it).\n");

  // The key now exists, but the database it names does not, so the failure moves from the lookup
  // to the open.
  insert_control_row(results_.conn(), "ombrel pop database", "nc_no_such_population");
  c = ombrel_chain();
  EXPECT_EQ(c.status, 1);
  // rfind with position 0 returns 0 only when the error text begins with that prefix.
  EXPECT_EQ(c.err.rfind("Failure to open Ombrel population database. ", 0), 0u) << c.err;
  EXPECT_NE(c.err.find("nc_no_such_population"), std::string::npos) << c.err;

  // No name: attached to no database, every population would count as 0.
  qt::exec_script(results_.conn(),
                  "update control set control_value = '' where control_info = 'ombrel pop "
                  "database'");
  c = ombrel_chain();
  EXPECT_EQ(c.status, 1);
  // The empty name is refused before any connection attempt, with its own message.
  EXPECT_EQ(c.err, "Failure to open Ombrel population database. database name not supplied\n");
  // Nothing is cleaned up after a chain that stopped.
  EXPECT_TRUE(table_exists("tmp_ahq_risk"));
  EXPECT_TRUE(table_exists("ombrel_pop_nc"));
}

// A small study of each model run through its driver with every switch of the chain on.
class EveryMetric : public NoncancerDb {
 protected:
  // A study with one year, one source type, summed genders and races, and two noncancer chemicals.
  // It has seven hazard-bin limits and every chain switch on.
  void SetUp() override {
    NoncancerDb::SetUp();
    MetricsGenerator& g = run();
    g.year_list = {2002};
    g.source_type_ids = {2};
    set_genders("all");
    set_races("all", {});
    g.aggregate_none = g.aggregate_all = true;
    add_chemical(1, "71-43-2", true, 3);
    add_chemical(2, "50-00-0", true, 3);
    build_chemical_groups();
    set_age_bins();
    // The bin limits are 0.1 times the bin number: bin 1 is 0.1 and bin 7 is about 0.7 (float), so
    // a value of 0.5 falls in bin 5.
    for (int b = 1; b <= 7; ++b) g.risk_bins_nc.set_bin(b, 0.1f * static_cast<float>(b));
    g.percentile_l = g.percentile_nc = "95";
    g.calc_pahq = g.calc_hq_l = g.calc_hq_lt = g.calc_hbf = g.calc_phd = true;
    qt::exec_script(results_.conn(),
                    "create table control (control_info varchar(40) not null, "
                    "control_value varchar(190), primary key (control_info));\n");
  }

  // Folds the whole metrics table into one row with two ordered lists, so one comparison checks
  // both the numbers and their descriptions.
  Rows metrics_rows() {
    return rows(
        "select group_concat(metric_num order by metric_num), "
        "group_concat(metric_desc order by metric_num) from metrics");
  }
};

class OmbrelChain : public EveryMetric {
 protected:
  void SetUp() override {
    EveryMetric::SetUp();
    MetricsGenerator& g = run();
    g.model_ombrel = true;
    g.study_area_ids = {1};
    g.facility_ids = {10};
    // With source type 0 added, only the group (1, 10, 2) below is fully specified; the other six
    // groups are aggregates.
    g.source_type_ids = {2, 0};
    for (auto [a, f, s] : std::vector<std::tuple<int, int, int>>{
             {1, 10, 2}, {1, 10, 0}, {1, 0, 0}, {0, 10, 2}, {0, 0, 2}, {0, 10, 0}, {0, 0, 0}}) {
      add_group(a, f, s);
    }
    // Five residency periods of 9 years, one for each age bin, each starting at its bin's minimum
    // age.
    ResidencyPeriod r;
    r.percentile_text = "mean";
    r.res_per = 9;
    for (int i = 0; i < 5; ++i) {
      r.agebin_index = i;
      r.start_age = g.age_bins_nc.bin(i).min_age();
      g.res_periods_nc.push_back(r);
    }
    insert_control_row(results_.conn(), "ombrel pop database", population_.name());
    // Person 1 has 0.25 and 0.125, so 0.375 for all chemicals. Person 2 has 0.5 and person 3 has
    // 0.75, all in the fully specified group.
    qt::exec_script(results_.conn(), std::string(kOmbrelRiskTable) + R"(;
      insert into noncancer_risk (person_num, year_num, StudyAreaID, FacilityID, SourceTypeID,
        chemical_num, risk_value) values (1, 2002, 1, 10, 2, 1, 0.25),
        (1, 2002, 1, 10, 2, 2, 0.125), (2, 2002, 1, 10, 2, 1, 0.5), (3, 2002, 1, 10, 2, 2, 0.75);
    )");
    // Persons 1 and 2 live in sector 4001 and person 3 in 4002, which is how the risks are tied to
    // the population counts below.
    qt::exec_script(micro_.conn(), std::string(kPerResultsTable) + R"(;
      insert into per_results (person, StudyAreaID, FacilityID, SourceTypeID, hsect, age, gender,
        RaceID) values (1, 1, 10, 2, 4001, 3, 'M', 1), (2, 1, 10, 2, 4001, 40, 'F', 1),
        (3, 1, 10, 2, 4002, 60, 'F', 2);
    )");
    // Sector 4001 has 100 people (70 in the one age bin, ages 0 to 69), and sector 4002 has 40 (35
    // in that bin).
    qt::exec_script(population_.conn(), R"(
      create table TotPop (HSectID int not null, Gender char(1) not null, RaceID int not null,
        PopCnt int);
      insert into TotPop values (4001, 'M', 1, 100), (4002, 'F', 2, 40);
      create table Ages (AgeBin int not null, MinAge int not null, MaxAge int not null);
      insert into Ages values (1, 0, 69);
      create table AgePop (HSectID int not null, AgeBin int not null, Gender char(1) not null,
        RaceID int not null, PopCnt int);
      insert into AgePop values (4001, 1, 'M', 1, 70), (4002, 1, 'F', 2, 35);
    )");
  }

  Call ahq() {
    return call([&] { return run().ahq_ombrel(results_.conn(), metrics_.conn(), micro_.conn()); });
  }
};

TEST_F(OmbrelChain, EveryMetricWithEverySwitchOn) {
  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(metrics_rows(),
            (Rows{{"2,4,6,8,13,14,15,16,17,18,19,20,21,22,23,24",
                   "ahq,pahq,hbf,phd,hq_l,max7hq_l,hbf_l,hbf_7_l,phd_l,phd_7_l,hq_lt,max7hq_lt,"
                   "hbf_lt,hbf_7_lt,phd_lt,phd_7_lt"}}));
  for (const char* table :
       {"pahq", "hbf", "phd", "hq_l", "max7hq_l", "hbf_l", "hbf_7_l", "phd_l", "phd_7_l", "hq_lt",
        "max7hq_lt", "hbf_lt", "hbf_7_lt", "phd_lt", "phd_7_lt"}) {
    EXPECT_NE(value(std::string("select count(*) from ") + table), "0") << table;
  }
  for (const char* table : {"tmp_ahq_risk", "ombrel_pop_nc", "ombrel_pop_agebin_nc"}) {
    EXPECT_FALSE(table_exists(table)) << table;
  }
  // All chemicals, group (0, 0, 0), sector 4001: persons 1 (0.375) and 2 (0.5), 95th percentile
  // 0.5: its 100 people in bin 5 (limit 0.5); sector 4002 (person 3, 0.75) above the last limit.
  EXPECT_EQ(value("select risk_value from pahq where chemical_num = 0 and StudyAreaID = 0 and "
                  "FacilityID = 0 and SourceTypeID = 0 and hsect = 4001"),
            "0.5");
  // Sector 4002's 40 people are counted in bin 7 even though 0.75 lies above its limit.
  EXPECT_EQ(value("select group_concat(bin_num, ':', num_people order by bin_num) from hbf where "
                  "chemical_num = 0 and StudyAreaID = 0 and FacilityID = 0 and SourceTypeID = 0"),
            "1:0,2:0,3:0,4:0,5:100,6:0,7:40");
}

TEST_F(OmbrelChain, SwitchesPickTheCalculators) {
  // The ranking of pahq without the hazard bins; no 70-year or less-than-lifetime metric.
  MetricsGenerator& g = run();
  // pahq and phd stay on, so the chain runs exactly those two after the driver's ahq.
  g.calc_hbf = g.calc_hq_l = g.calc_hq_lt = false;
  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(metrics_rows(), (Rows{{"2,4,8", "ahq,pahq,phd"}}));
  // err holds the exact progress lines of that run, in order, with none for the switched-off
  // calculators.
  EXPECT_EQ(c.err, "Calculating AHQ\nCalculating PAHQ\nCalculating phd\n");
}

TEST_F(OmbrelChain, AFailingCalculatorEndsTheChainAndLeavesItsTables) {
  // A table named hq_l that already exists makes hq_l's create statement fail.
  qt::exec_script(metrics_.conn(), "create table hq_l (x int);\n");
  const Call c = ahq();
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("Error creating hq_l table in risk metrics database. "), std::string::npos)
      << c.err;
  // The metrics up to phd were written before the failure. The staging and population tables stay,
  // and max7hq_l, which comes after, is never created.
  EXPECT_EQ(metrics_rows(), (Rows{{"2,4,6,8", "ahq,pahq,hbf,phd"}}));
  for (const char* table : {"tmp_ahq_risk", "ombrel_pop_nc"}) {
    EXPECT_TRUE(table_exists(table)) << table;
  }
  EXPECT_FALSE(table_exists("max7hq_l"));
}

// A row another session wrote in advance: the list would name the metric by that row.
TEST_F(OmbrelChain, ADriversMetricsRowThatCannotBeWrittenEndsTheChain) {
  // Only calc_pahq stays on, so the driver writes ahq and the chain would run only pahq.
  run().calc_hbf = run().calc_phd = run().calc_hq_l = run().calc_hq_lt = false;
  qt::exec_script(metrics_.conn(),
                  "insert into metrics (metric_num, metric_desc) values (2, 'other');\n");
  const Call c = ahq();
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("Failure writing metadata for risk metric #2 to output database. "),
            std::string::npos)
      << c.err;
  // The failed write leaves the earlier row as the only one, and pahq never runs.
  EXPECT_EQ(metrics_rows(), (Rows{{"2", "other"}}));
}

TEST_F(OmbrelChain, ACalculatorsMetricsRowThatCannotBeWrittenEndsTheChain) {
  // pahq and hq_l stay on. The pre-written row 4 belongs to pahq, so the chain fails there and
  // hq_l is never reached.
  run().calc_hbf = run().calc_phd = run().calc_hq_lt = false;
  qt::exec_script(metrics_.conn(),
                  "insert into metrics (metric_num, metric_desc) values (4, 'other');\n");
  const Call c = ahq();
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("Error writing summary for risk metric #4 to output database. "),
            std::string::npos)
      << c.err;
  EXPECT_EQ(metrics_rows(), (Rows{{"2,4", "ahq,other"}}));  // hq_l does not run
}

TEST_F(EveryMetric, PondrelChainWritesItsMetrics) {
  MetricsGenerator& g = run();
  g.model_pondrel = true;
  // An area group, a county group and the all-groups group, with one demographic group for the
  // risk rows below.
  add_group(6, 0, 0);
  add_group(6, 6001, 0);
  add_group(0, 0, 0);
  add_demo_group(1, "M", 1, 2);
  // Person 11 has 0.25 in sector 6001 and person 12 has 0.5 in sector 6002, both in county 6001.
  qt::exec_script(results_.conn(), std::string(kPondrelRiskTable) + R"(;
    insert into noncancer_risk (person_num, demo_grp, year_num, hsect, state_id, county_id,
      urban_rural_id, SourceTypeID, chemical_num, risk_value) values
      (11, 1, 2002, 6001, 6, 6001, 1, 2, 1, 0.25), (12, 1, 2002, 6002, 6, 6001, 1, 2, 2, 0.5);
  )");
  // The population factors give sector 6001 3 people and sector 6002 1 person.
  qt::exec_script(metrics_.conn(), R"(
    create table pondrel_people (person int not null, hsect int not null, gender char(1) not
      null, RaceID tinyint not null, agebin tinyint, pop_factor float, primary key (person));
    insert into pondrel_people values (11, 6001, 'M', 1, 1, 3), (12, 6002, 'M', 1, 1, 1);
  )");
  const Call c = call([&] { return g.ahq_pondrel(results_.conn(), metrics_.conn()); });
  ASSERT_EQ(c.status, 0) << c.err;
  // No less-than-lifetime forms for the Pondrel population, and no message about them.
  EXPECT_EQ(metrics_rows(), (Rows{{"2,4,6,8,13,14,15,16,17,18",
                                   "ahq,pahq,hbf,phd,hq_l,max7hq_l,hbf_l,hbf_7_l,phd_l,phd_7_l"}}));
  EXPECT_FALSE(table_exists("hq_lt"));
  EXPECT_EQ(c.err.find("HQ_lt"), std::string::npos) << c.err;
  // All chemicals at the county level: sectors 6001 (0.25, 3 people) and 6002 (0.5, 1 person).
  EXPECT_EQ(
      rows("select `rank`, hsect, num_people, percentage, cum_percentile, "
           "hsect_cum_percentile from phd where county_id = 6001 and chemical_num = 0 "
           "order by `rank`"),
      (Rows{{"1", "6001", "3", "0.75", "0.75", "0.5"}, {"2", "6002", "1", "0.25", "1", "1"}}));
  EXPECT_TRUE(table_exists("pondrel_people"));  // the dispatch's, not the chain's
}

}  // namespace
}  // namespace quav::noncancer_test
