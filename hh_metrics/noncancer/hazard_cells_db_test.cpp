// The calculators over the cells of the per-person hazard against the throwaway server: the
// percentile hazard (pahq), the 70-year hazard and its largest 7-year average (hq_l, max7hq_l)
// and the less-than-lifetime forms (hq_lt, max7hq_lt), with their metrics rows. The annual hazard
// tables are filled directly; expected values are worked by hand.
#include <unistd.h>

#include <functional>
#include <future>

#include "metric_tables.h"
#include "tests/noncancer_fixture.h"

namespace quav::noncancer_test {
namespace {

class OmbrelCells : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    qt::exec_script(metrics_.conn(),
                    annual_person_table(Half::kNoncancer, false).create_statement() + ";\n" +
                        annual_value_table(Half::kNoncancer, false).create_statement() + ";\n");
    MetricsGenerator& g = run();
    g.model_ombrel = true;
    g.year_list = {2002};
    g.source_type_ids = {2, 0};
    add_group(1, 10, 2);
    add_group(1, 0, 0);
    set_genders("all");
    set_races("all", {});
    g.aggregate_all = true;
    add_chemical(1, "71-43-2", true, 3);
    build_chemical_groups();
    set_age_bins();
    g.percentile_label_nc = "max age group averaging";
    g.agebin_label_nc = "hazard age group bin breakpoints (4,17,29,49,69 yrs)";
    g.race_description = "total races";
    g.gender_description = "total genders";
    g.chemical_description = ", cumulative all chemicals";
    g.metric_genders = " ";
    g.metric_races = " ";
    g.metric_chemicals = " ";
    // Sector 4001: persons aged 2, 20, 40 and 75 with values in group (1, 10, 2), and person 5
    // (aged 3) without one; person 1 also has a value in (1, 0, 0). Sector 4002: person 6, whose
    // value is 0.
    qt::exec_script(metrics_.conn(), R"(
      insert into ahq values (1, 4001, 2, ' ', 0), (2, 4001, 20, ' ', 0), (3, 4001, 40, ' ', 0),
        (4, 4001, 75, ' ', 0), (5, 4001, 3, ' ', 0), (6, 4002, 10, ' ', 0);
      insert into ahq_risk (person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num,
        organ_num, year_num, risk_value) values (1, 1, 10, 2, 0, 0, 2002, 0.125),
        (2, 1, 10, 2, 0, 0, 2002, 0.25), (3, 1, 10, 2, 0, 0, 2002, 0.5),
        (4, 1, 10, 2, 0, 0, 2002, 1), (6, 1, 10, 2, 0, 0, 2002, 0),
        (1, 1, 0, 0, 0, 0, 2002, 0.375);
      create table geo_xref_nc (primary key (StudyAreaID, FacilityID, SourceTypeID, hsect))
        select distinct ahq_risk.StudyAreaID, ahq_risk.FacilityID, ahq_risk.SourceTypeID,
        ahq.hsect from ahq, ahq_risk where ahq.person_num = ahq_risk.person_num;
    )");
  }

  Rows cells(const std::string& table) {
    return rows("select StudyAreaID, FacilityID, SourceTypeID, hsect, risk_value from " + table +
                " order by FacilityID desc, hsect");
  }
  void reset(const std::string& tables) {
    metrics_.conn().query().exec("drop table if exists " + tables);
    metrics_.conn().query().exec("delete from metrics");
  }
};

TEST_F(OmbrelCells, PercentileMeanAndMaximumOverTheSectorsPersons) {
  // Sector 4001 of (1, 10, 2): 0.125, 0.25, 0.5, 1; person 5, without a value, does not count.
  const struct {
    const char* percentile;
    const char* value_4001;
    const char* units;
  } cases[] = {
      {"95", "1", "95% chronic HI per yr exposure"},  // weights 1/4: 0.25, 0.5, 0.75, 1 reach 0.95
      {"50", "0.25", "50% chronic HI per yr exposure"},    // 0.5 reaches 0.5
      {"mean", "0.46875", "mean chronic HI/yr exposure"},  // 1.875 / 4
      {"max", "1", "max chronic HI per yr exposure"},
  };
  for (const auto& c : cases) {
    reset("pahq");
    run().percentile_nc = c.percentile;
    run().statistic_label_nc = "stat";
    const Call r = call([&] { return run().pahq_ombrel(metrics_.conn()); });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Calculating PAHQ\n");
    EXPECT_EQ(cells("pahq"), (Rows{{"1", "10", "2", "4001", c.value_4001},
                                   {"1", "10", "2", "4002", "0"},  // a statistic of 0 is written
                                   {"1", "0", "0", "4001", "0.375"}}))
        << c.percentile;
    EXPECT_EQ(rows("select metric_num, metric_desc, units, description from metrics"),
              (Rows{{"4", "pahq", c.units,
                     "chronic HI estimate resulting from one year inhalation exposure; stat; total "
                     "races; total genders; , cumulative all chemicals"}}));
  }
  // Under "multi aggregate only" the group of three non-zero ids gives nothing.
  reset("pahq");
  run().multi_aggregate_only = true;
  ASSERT_EQ(run().pahq_ombrel(metrics_.conn()), 0);
  EXPECT_EQ(cells("pahq"), (Rows{{"1", "0", "0", "4001", "0.375"}}));
}

TEST_F(OmbrelCells, SeventyYearHazardFromTheAgeBinProfile) {
  run().percentile_l = "max";
  const Call c = call([&] { return run().hq_l_ombrel(metrics_.conn()); });
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating HQ_l\n");
  // Sector 4001 of (1, 10, 2), bins 0-4, 5-17, 18-29, 30-49, 50-69: 0.125 (age 2), none, 0.25,
  // 0.5, 1 (age 75 counts in the last bin); bin 1 is filled with (0.125 + 0.25) / 2 = 0.1875.
  // (0.125 x 5 + 0.1875 x 13 + 0.25 x 12 + 0.5 x 20 + 1 x 20) / 70 = 36.0625 / 70; the largest
  // 7-year average lies in the last bin. Sector 4002's profile is 0: a 70-year value of 0 and no
  // maximum. Group (1, 0, 0): 0.375 in every bin.
  EXPECT_EQ(cells("hq_l"), (Rows{{"1", "10", "2", "4001", "0.515179"},
                                 {"1", "10", "2", "4002", "0"},
                                 {"1", "0", "0", "4001", "0.375"}}));
  EXPECT_EQ(cells("max7hq_l"),
            (Rows{{"1", "10", "2", "4001", "1"}, {"1", "0", "0", "4001", "0.375"}}));
  const std::string tail =
      "; max age group averaging; hazard age group bin breakpoints (4,17,29,49,69 yrs); total "
      "races; total genders; , cumulative all chemicals";
  EXPECT_EQ(rows("select metric_num, metric_desc, units, description from metrics order by "
                 "metric_num"),
            (Rows{{"13", "hq_l", "max chronic HI/yr exposure",
                   "chronic HI estimate resulting from 70-year inhalation exposure" + tail},
                  {"14", "max7hq_l", "max chronic HI/yr exposure",
                   "maximum 7-year rolling average of HI estimates resulting from 70-year "
                   "inhalation exposure" +
                       tail}}));
}

TEST_F(OmbrelCells, LessThanLifetimeHazardPerResidencyPeriod) {
  // Bins 0-1, 2-5, 6-12, 13-17, 18-69 with the values 1 to 5 (one person aged 0, 2, 6, 13, 18).
  set_age_bins({1, 5, 12, 17, 69});
  qt::exec_script(metrics_.conn(), R"(
    delete from ahq_risk;
    insert into ahq values (11, 4003, 0, ' ', 0), (12, 4003, 2, ' ', 0), (13, 4003, 6, ' ', 0),
      (14, 4003, 13, ' ', 0), (15, 4003, 18, ' ', 0);
    insert into ahq_risk (person_num, StudyAreaID, FacilityID, SourceTypeID, chemical_num,
      organ_num, year_num, risk_value) values (11, 1, 10, 2, 0, 0, 2002, 1),
      (12, 1, 10, 2, 0, 0, 2002, 2), (13, 1, 10, 2, 0, 0, 2002, 3), (14, 1, 10, 2, 0, 0, 2002, 4),
      (15, 1, 10, 2, 0, 0, 2002, 5);
    insert into geo_xref_nc values (1, 10, 2, 4003);
  )");
  MetricsGenerator& g = run();
  g.percentile_l = "mean";
  g.start_min_nc = true;
  g.res_percentile_label_nc = "mean";
  auto period = [](const char* percentile, int bin, int years, int start) {
    ResidencyPeriod r;
    r.percentile_text = percentile;
    r.agebin_index = bin;
    r.res_per = years;
    r.start_age = start;
    return r;
  };
  // A period of no years (bin 3) has no average: no row, and no word for each cell.
  g.res_periods_nc = {period("mean", 1, 10, 2), period("mean", 4, 60, 18), period("mean", 2, 5, 6),
                      period("mean", 0, 70, 0), period("mean", 3, 0, 13)};
  const Call c = call([&] { return g.hq_lt_ombrel(metrics_.conn()); });
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating HQ_lt\n");
  auto of = [&](const std::string& table) {
    return rows("select RP_percentile, agebin_num, risk_value from " + table +
                " where hsect = 4003 order by agebin_num");
  };
  // Ages 2-11: (4 x 2 + 6 x 3) / 10; its 7-year windows start at 2 to 5, the best at 5: 20 / 7.
  // Ages 6-10: 3, too short for a 7-year window. Ages 0-69: (2 + 8 + 21 + 20 + 260) / 70, best 5.
  // From 18 (the bin's lowest age) 60 years run past 69: 52 years of 5, then below 18 five of 4
  // and three of 3, 289 / 60; its windows start at 10 to 63, the best 5.
  EXPECT_EQ(of("hq_lt"), (Rows{{"mean", "0", "4.44286"},
                               {"mean", "1", "2.6"},
                               {"mean", "2", "3"},
                               {"mean", "4", "4.81667"}}));
  EXPECT_EQ(of("max7hq_lt"),
            (Rows{{"mean", "0", "5"}, {"mean", "1", "2.85714"}, {"mean", "4", "5"}}));
  EXPECT_EQ(rows("select metric_num, metric_desc, units from metrics order by metric_num"),
            (Rows{{"19", "hq_lt", "mean chronic HI/yr exposure"},
                  {"20", "max7hq_lt", "mean chronic HI/yr exposure"}}));
  EXPECT_EQ(value("select description from metrics where metric_num = 20"),
            "maximum 7-year rolling average of HI estimates resulting from less-than-lifetime "
            "residency period; mean residency period; max age group averaging; hazard age group "
            "bin breakpoints (4,17,29,49,69 yrs); total races; total genders; , cumulative all "
            "chemicals");
}

TEST_F(OmbrelCells, AReaderLostPartWayStillWritesTheRowsComputedBeforeIt) {
  // The cells of 2003 are read on a connection of the calculator's own, which waits for a lock the
  // test holds; the test kills that connection, as a server going away would. The cells of 2002,
  // computed and not yet sent, are written all the same, and the lost read is reported.
  const std::string lock = metrics_.name();
  qt::exec_script(metrics_.conn(),
                  "insert into ahq_risk values (1, 1, 10, 2, 0, 0, 2003, 0.5);\n"
                  "rename table ahq_risk to ahq_risk_data;\n"
                  "create view ahq_risk as select person_num, StudyAreaID, FacilityID, "
                  "SourceTypeID, chemical_num, organ_num, year_num, case when year_num = 2003 and "
                  "get_lock('" +
                      lock + "', 60) = 1 and release_lock('" + lock +
                      "') = 1 then risk_value else risk_value end as risk_value from "
                      "ahq_risk_data;\n");
  MetricsGenerator& g = run();
  g.year_list = {2002, 2003};
  g.percentile_nc = "max";
  g.percentile_l = "max";
  mysqlpp::Connection admin(true), holder(true);
  qt::connect(admin);
  qt::connect(holder);

  const struct {
    const char* table;
    std::function<int()> calculator;
    Rows rows;  // those of 2002, as the tests above work them out
  } cases[] = {
      {"pahq",
       [&] { return g.pahq_ombrel(metrics_.conn()); },
       {{"1", "10", "2", "4001", "1"},
        {"1", "10", "2", "4002", "0"},
        {"1", "0", "0", "4001", "0.375"}}},
      {"hq_l",
       [&] { return g.hq_l_ombrel(metrics_.conn()); },
       {{"1", "10", "2", "4001", "0.515179"},
        {"1", "10", "2", "4002", "0"},
        {"1", "0", "0", "4001", "0.375"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    reset("pahq, hq_l, max7hq_l");
    ASSERT_EQ(qt::query_value(holder, "select get_lock('" + lock + "', 0)"), "1");
    ::testing::internal::CaptureStderr();
    std::string err;
    {
      std::future<int> status = std::async(std::launch::async, c.calculator);
      // Whatever happens below, the lock goes before the calculator is waited for.
      struct Release {
        mysqlpp::Connection& holder;
        const std::string& lock;
        ~Release() { qt::query_value(holder, "select release_lock('" + lock + "')"); }
      } release{holder, lock};
      std::string reader;
      for (int i = 0; i < 1500 && reader.empty(); ++i) {
        const Rows waiting = qt::query_rows(
            admin, "select id from information_schema.processlist where db = '" + lock +
                       "' and state = 'User lock' and info like 'select r.StudyAreaID%'");
        if (!waiting.empty()) reader = waiting[0][0];
        if (reader.empty()) usleep(20000);
      }
      EXPECT_FALSE(reader.empty()) << "the reader of 2003 never waited";
      if (!reader.empty()) qt::exec_script(admin, "kill connection " + reader + ";\n");
      EXPECT_EQ(status.get(), 1);
    }
    err = ::testing::internal::GetCapturedStderr();
    const std::string head = std::string("Calculating ") +
                             (c.table == std::string("pahq") ? "PAHQ" : "HQ_l") +
                             "\nError reading ahq_risk table; ";
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_EQ(err.find("Error writing"), std::string::npos) << err;
    EXPECT_EQ(cells(c.table), c.rows);
    EXPECT_EQ(value("select count(*) from metrics"), "0");
  }
}

// ---- Pondrel ---------------------------------------------------------------------------------

class PondrelCells : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    qt::exec_script(metrics_.conn(),
                    annual_person_table(Half::kNoncancer, true).create_statement() + ";\n" +
                        annual_value_table(Half::kNoncancer, true).create_statement() + ";\n");
    MetricsGenerator& g = run();
    g.model_pondrel = true;
    g.year_list = {2001};
    g.source_type_ids = {1, 2};
    add_group(6, 0, 0);
    add_group(6, 6001, 0);
    set_genders("each");
    set_races("each", {1});
    g.aggregate_all = true;
    add_chemical(1, "71-43-2", true, 3);
    build_chemical_groups();
    set_age_bins();
    // County 6001, sector 6001: men of race 1 in age bins 0 (person 1) and 3 (person 2), and
    // person 3, whose age value 7 is no bin position. Persons 1 and 2 at the state level too.
    qt::exec_script(metrics_.conn(), R"(
      insert into ahq values (6, 6001, 0, 1, 6001, 0, 'M', 1), (6, 6001, 0, 2, 6001, 3, 'M', 1),
        (6, 6001, 0, 3, 6001, 7, 'M', 1), (6, 0, 0, 1, 6001, 0, 'M', 1),
        (6, 0, 0, 2, 6001, 3, 'M', 1);
      insert into ahq_risk values (1, 1, 0, 0, 2001, 0.25), (2, 1, 0, 0, 2001, 0.75),
        (3, 1, 0, 0, 2001, 8), (1, 2, 0, 0, 2001, 0.5);
    )");
  }
};

TEST_F(PondrelCells, CellsPerGeographyLevelAndSourceType) {
  MetricsGenerator& g = run();
  g.percentile_nc = "max";
  g.percentile_l = "mean";
  ASSERT_EQ(g.pahq_pondrel(metrics_.conn()), 0);
  EXPECT_EQ(rows("select state_id, county_id, SourceTypeID, gender, RaceID, risk_value from pahq "
                 "order by county_id, SourceTypeID"),
            (Rows{{"6", "0", "1", "M", "1", "0.75"},
                  {"6", "0", "2", "M", "1", "0.5"},
                  {"6", "6001", "1", "M", "1", "8"},
                  {"6", "6001", "2", "M", "1", "0.5"}}));
  const Call c = call([&] { return g.hq_l_pondrel(metrics_.conn()); });
  ASSERT_EQ(c.status, 0) << c.err;
  // Bins 0 and 3 hold 0.25 and 0.75 (person 3 counts in no bin): bins 1 and 2 become 0.5 and
  // 0.625, bin 4 0.75. (0.25 x 5 + 0.5 x 13 + 0.625 x 12 + 0.75 x 40) / 70 = 45.25 / 70. Source
  // type 2: 0.5 in bin 0 only, so everywhere.
  EXPECT_EQ(rows("select county_id, SourceTypeID, risk_value from hq_l order by county_id, "
                 "SourceTypeID"),
            (Rows{{"0", "1", "0.646429"},
                  {"0", "2", "0.5"},
                  {"6001", "1", "0.646429"},
                  {"6001", "2", "0.5"}}));
  EXPECT_EQ(
      rows("select county_id, SourceTypeID, risk_value from max7hq_l order by county_id, "
           "SourceTypeID"),
      (Rows{{"0", "1", "0.75"}, {"0", "2", "0.5"}, {"6001", "1", "0.75"}, {"6001", "2", "0.5"}}));
}

TEST_F(PondrelCells, AGenderStoredInLowerCaseCountsUnderItsCode) {
  // A demographic group whose gender reads "m" is one of the men that set-up selected (the server
  // compares the codes without regard to case): its person 4 belongs to the men's cells.
  qt::exec_script(metrics_.conn(), R"(
    insert into ahq values (6, 6001, 0, 4, 6001, 1, 'm', 1);
    insert into ahq_risk values (4, 1, 0, 0, 2001, 0.5);
  )");
  MetricsGenerator& g = run();
  g.percentile_nc = "mean";
  ASSERT_EQ(g.pahq_pondrel(metrics_.conn()), 0);
  // Source type 1 of county 6001: persons 1 to 4, (0.25 + 0.75 + 8 + 0.5) / 4.
  EXPECT_EQ(rows("select gender, RaceID, risk_value from pahq where county_id = 6001 and "
                 "SourceTypeID = 1"),
            (Rows{{"M", "1", "2.375"}}));
}

}  // namespace
}  // namespace quav::noncancer_test
