// The hazard-bin counts and ranked home sectors against the throwaway server, for both models and
// the less-than-lifetime forms: people per bin at and between the limits, sectors left out for
// want of people, ranks with ties, shares and running shares, the temporary population tables.
// The source tables are filled directly; expected values are worked by hand.
#include <optional>
#include <string>

#include "sort_buffer_testing.h"
#include "tests/noncancer_fixture.h"

namespace quav::noncancer_test {
namespace {

// A buffer of 40 bytes holds two values of a group a run beside the sort's scratch space, so that
// a group of more goes through the sort's work file.
const char* const kSmallBuffer = "40";

class SectorCounts : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    MetricsGenerator& g = run();
    g.year_list = {2002};
    set_genders("all");
    set_races("all", {});
    g.aggregate_all = true;
    add_chemical(1, "71-43-2", true, 3);
    build_chemical_groups();
    set_age_bins();
    const float limits[] = {0.1f, 0.2f, 0.5f, 1, 2, 5, 10};
    for (int b = 1; b <= 7; ++b) g.risk_bins_nc.set_bin(b, limits[b - 1]);
    g.statistic_label_l = "95th% HI value";
    g.race_description = "total races";
    g.gender_description = "total genders";
    g.chemical_description = ", cumulative all chemicals";
    g.metric_genders = g.metric_races = g.metric_chemicals = " ";
  }

  template <typename Op>
  Call sorted_call(const std::optional<std::string>& buffer,
                   const std::optional<std::string>& tmpdir, Op op) {
    Call c;
    qt::with_sort_buffer(buffer, tmpdir, [&] { c = call(op); });
    return c;
  }

  // Bins 1 to 7 of a group, as "bin:people".
  std::string bins(const std::string& table, const std::string& where) {
    return value("select group_concat(bin_num, ':', num_people order by bin_num) from " + table +
                 " where " + where);
  }
};

// ---- Ombrel -------------------------------------------------------------------------------------

class OmbrelCounts : public SectorCounts {
 protected:
  void SetUp() override {
    SectorCounts::SetUp();
    run().model_ombrel = true;
    add_group(1, 10, 2);
    add_group(1, 0, 0);
    add_group(0, 0, 2);  // a group without home sectors
    // Group (1, 10, 2): sectors 4001 (150 people, hazard 0.2, at the limit of bin 2), 4007 (50,
    // also 0.2), 4002 (50, 0.3), 4003 (0 people) and 4004 (no population row), both left out.
    // Group (1, 0, 0): sector 4006, more people than single precision counts exactly, and sector
    // 4008 (5 people), whose two hazard rows split its people.
    qt::exec_script(population_.conn(), R"(
      create table TotPop (HSectID int not null, Gender char(1) not null, RaceID int not null,
        PopCnt int);
      insert into TotPop values (4001, 'M', 1, 100), (4001, 'F', 1, 50), (4002, 'M', 1, 50),
        (4003, 'F', 2, 0), (4006, 'M', 1, 16777217), (4007, 'F', 1, 50), (4008, 'M', 1, 5);
    )");
    qt::exec_script(metrics_.conn(), R"(
      insert into sectors (RType, hsect, sectorName) values ('NC', 4001, ''), ('NC', 4002, ''),
        ('NC', 4003, ''), ('NC', 4004, ''), ('NC', 4006, ''), ('NC', 4007, ''), ('NC', 4008, ''),
        ('C', 4005, '');
      create table geo_xref_nc (StudyAreaID smallint unsigned not null, FacilityID smallint
        unsigned not null, SourceTypeID smallint unsigned not null, hsect int unsigned not null,
        primary key (StudyAreaID, FacilityID, SourceTypeID, hsect));
      insert into geo_xref_nc values (1, 10, 2, 4001), (1, 10, 2, 4002), (1, 10, 2, 4003),
        (1, 10, 2, 4004), (1, 10, 2, 4007), (1, 0, 0, 4006), (1, 0, 0, 4008);
      create table pahq (year_num smallint unsigned not null, hsect int unsigned not null,
        StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not null,
        SourceTypeID smallint unsigned not null, gender char(1) not null, RaceID tinyint not null,
        chemical_num smallint unsigned not null, organ_num smallint unsigned not null,
        risk_value float not null);
      insert into pahq values (2002, 4001, 1, 10, 2, ' ', 0, 0, 0, 0.2),
        (2002, 4007, 1, 10, 2, ' ', 0, 0, 0, 0.2), (2002, 4002, 1, 10, 2, ' ', 0, 0, 0, 0.3),
        (2002, 4003, 1, 10, 2, ' ', 0, 0, 0, 0.05), (2002, 4004, 1, 10, 2, ' ', 0, 0, 0, 1),
        (2002, 4006, 1, 0, 0, ' ', 0, 0, 0, 50), (2002, 4008, 1, 0, 0, ' ', 0, 0, 0, 0.15),
        (2002, 4008, 1, 0, 0, ' ', 0, 0, 0, 0.6);
    )");
    population_conn_ = std::make_unique<mysqlpp::Connection>(true);
    connect_to(*population_conn_, credentials_, population_.name());
  }

  // With the sort's buffer of `buffer` (the run's when none) and its work file in `tmpdir`.
  Call hbf(const std::optional<std::string>& buffer = std::nullopt,
           const std::optional<std::string>& tmpdir = std::nullopt) {
    return sorted_call(buffer, tmpdir, [&] {
      return run().hbf_ombrel("hbf", "pahq", 6, metrics_.conn(), *population_conn_);
    });
  }
  Call phd(const std::optional<std::string>& buffer = std::nullopt,
           const std::optional<std::string>& tmpdir = std::nullopt) {
    return sorted_call(buffer, tmpdir, [&] {
      return run().phd_ombrel("phd", "pahq", 8, metrics_.conn(), *population_conn_);
    });
  }

  // The census age bins 0-4, 5-17 and 18-69 of the Ombrel population database, and its people
  // per bin: `rows` of (HSectID, AgeBin, Gender, RaceID, PopCnt).
  void add_age_people(const std::string& rows) {
    qt::exec_script(population_.conn(),
                    "create table Ages (AgeBin int not null, MinAge int not null, MaxAge int not "
                    "null);\n"
                    "insert into Ages values (1, 0, 4), (2, 5, 17), (3, 18, 69);\n"
                    "create table AgePop (HSectID int not null, AgeBin int not null, Gender "
                    "char(1) not null, RaceID int not null, PopCnt int);\n"
                    "insert into AgePop values " + rows + ";\n");
  }
  // The less-than-lifetime hazards, without the key hq_lt is made with: `rows` of its columns.
  void add_hq_lt(const std::string& rows) {
    qt::exec_script(metrics_.conn(),
                    "create table hq_lt (RP_percentile char(4) not null, agebin_num tinyint "
                    "unsigned not null, year_num smallint unsigned not null, hsect int unsigned "
                    "not null, StudyAreaID smallint unsigned not null, FacilityID smallint "
                    "unsigned not null, SourceTypeID smallint unsigned not null, gender char(1) "
                    "not null, RaceID tinyint not null, chemical_num smallint unsigned not null, "
                    "organ_num smallint unsigned not null, risk_value float not null);\n"
                    "insert into hq_lt values " + rows + ";\n");
  }

  // The rows of the tests of the same names, worked by hand below.
  void expect_people_per_hazard_bin(const Call& c);
  void expect_ranked_sectors(const Call& c);

  std::unique_ptr<mysqlpp::Connection> population_conn_;
};

// The residency period of ten years at the median for an age bin.
ResidencyPeriod median_period(int bin) {
  ResidencyPeriod r;
  r.percentile_text = "50";
  r.agebin_index = bin;
  r.res_per = 10;
  return r;
}

TEST_F(OmbrelCounts, PeoplePerHazardBin) {
  // With the run's buffer, and with one that sends group (1, 10, 2) through the work file.
  for (const std::optional<std::string>& buffer : {std::optional<std::string>(), {kSmallBuffer}}) {
    SCOPED_TRACE(buffer.value_or("the run's buffer"));
    qt::exec_script(metrics_.conn(),
                    "drop table if exists hbf, ombrel_pop_nc;\ndelete from metrics;\n");
    expect_people_per_hazard_bin(hbf(buffer));
  }
}

void OmbrelCounts::expect_people_per_hazard_bin(const Call& c) {
  ASSERT_EQ(c.status, 0) << c.err;
  // Sector 4004 has no population row, so its stored population is 0.
  EXPECT_EQ(c.err, "Calculating hbf\nNo population records found for sector 4004\n");
  // 0.2 is in bin 2 (its limit): 150 + 50; 0.3 in bin 3. 50 lies above the last limit.
  EXPECT_EQ(bins("hbf", "FacilityID = 10"), "1:0,2:200,3:50,4:0,5:0,6:0,7:0");
  // Sector 4008's two values take 2.5 people each, written rounded half up.
  EXPECT_EQ(bins("hbf", "FacilityID = 0"), "1:0,2:3,3:0,4:3,5:0,6:0,7:16777217");
  EXPECT_EQ(value("select count(*) from hbf where SourceTypeID = 2 and StudyAreaID = 0"), "0");
  EXPECT_EQ(rows("select sector, population from ombrel_pop_nc order by sector"),
            (Rows{{"4001", "150"},
                  {"4002", "50"},
                  {"4003", "0"},
                  {"4004", "0"},
                  {"4006", "16777217"},
                  {"4007", "50"},
                  {"4008", "5"}}));
  EXPECT_EQ(rows("select metric_num, metric_desc, units, description from metrics"),
            (Rows{{"6", "hbf", "# people",
                   "hazard bin frequency counts - population count per user-specified hazard bin "
                   "due to HI resulting from inhalation exposure; 95th% HI value; total races; "
                   "total genders; , cumulative all chemicals"}}));
}

TEST_F(OmbrelCounts, SectorsRankedByHazard) {
  ASSERT_EQ(hbf().status, 0);
  // A later calculator reads the population table as filled; it is not filled again.
  qt::exec_script(population_.conn(), "update TotPop set PopCnt = 999;\n");
  // With the run's buffer, and with one that sends group (1, 10, 2) through the work file.
  for (const std::optional<std::string>& buffer : {std::optional<std::string>(), {kSmallBuffer}}) {
    SCOPED_TRACE(buffer.value_or("the run's buffer"));
    qt::exec_script(metrics_.conn(), "drop table if exists phd;\ndelete from metrics;\n");
    expect_ranked_sectors(phd(buffer));
  }
}

TEST_F(OmbrelCounts, AWorkFileThatCannotBeMadeEndsTheWalkNamingTheSort) {
  const Call c = phd(kSmallBuffer, "/nonexistent/hhnc-sort");
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err,
            "Calculating phd\nNo population records found for sector 4004\nError sorting the "
            "pahq values of year 2002; cannot make a sorting work file in /nonexistent/hhnc-sort: "
            "No such file or directory\n");
  EXPECT_EQ(value("select count(*) from phd"), "0");
  EXPECT_EQ(value("select count(*) from metrics"), "0");
}

void OmbrelCounts::expect_ranked_sectors(const Call& c) {
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err,
            "Calculating phd\n"
            "Found more than 1 lifetime hazard quotient value for hsect = 4008 and gender =   and "
            "RaceID = 0 and chemical_num = 0\nUsing 1st value only. \n");
  // Equal hazards keep the order of the sector numbers. 250 people: shares 0.6, 0.2, 0.2.
  EXPECT_EQ(rows("select `rank`, hsect, risk_value, num_people, percentage, cum_percentile from "
                 "phd where FacilityID = 10 order by `rank`"),
            (Rows{{"1", "4001", "0.2", "150", "0.6", "0.6"},
                  {"2", "4007", "0.2", "50", "0.2", "0.8"},
                  {"3", "4002", "0.3", "50", "0.2", "1"}}));
  // Sector 4008 ranks by its first value. People are written whole, however many.
  EXPECT_EQ(rows("select `rank`, hsect, risk_value, num_people from phd where FacilityID = 0 "
                 "order by `rank`"),
            (Rows{{"1", "4008", "0.15", "5"}, {"2", "4006", "50", "16777217"}}));
  EXPECT_EQ(value("select description from metrics where metric_num = 8"),
            "list of home sectors sorted by user-specified % annual inhalation HI with "
            "corresponding population count and cumulative percent population values; 95th% HI "
            "value; total races; total genders; , cumulative all chemicals");
  EXPECT_EQ(value("select units from metrics where metric_num = 8"), "NA");
}

TEST_F(OmbrelCounts, PopulationTableThatCannotBeCountedStopsTheCalculator) {
  // A view whose table is gone: the table "exists", but it cannot be counted.
  qt::exec_script(metrics_.conn(),
                  "create table gone (sector int);\n"
                  "create view ombrel_pop_nc as select * from gone;\n"
                  "drop table gone;\n");
  const Call c = hbf();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(
      c.err.rfind("Calculating hbf\nError retrieving number of records in ombrel_pop_nc; ", 0), 0u)
      << c.err;
  EXPECT_EQ(value("select count(*) from hbf"), "0");
}

TEST_F(OmbrelCounts, AReadFailingPartWayStillWritesTheRowsComputedBeforeIt) {
  // The server refuses the hazards of source group (1, 0, 0), the second group of the walk: the
  // rows of group (1, 10, 2), computed before it, are written, then the failure is reported.
  qt::exec_script(metrics_.conn(), R"(
    rename table pahq to pahq_data;
    create view pahq as select year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender,
      RaceID, chemical_num, organ_num, case when FacilityID = 0 then (select 1 union select 2)
      else risk_value end as risk_value from pahq_data;
  )");
  Call c = hbf();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err,
            "Calculating hbf\nNo population records found for sector 4004\n"
            "Error reading pahq file; Subquery returns more than 1 row\n");
  EXPECT_EQ(bins("hbf", "FacilityID = 10"), "1:0,2:200,3:50,4:0,5:0,6:0,7:0");
  EXPECT_EQ(value("select count(*) from hbf"), "7");

  c = phd();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err, "Calculating phd\nError reading pahq file; Subquery returns more than 1 row\n");
  EXPECT_EQ(rows("select `rank`, hsect from phd order by `rank`"),
            (Rows{{"1", "4001"}, {"2", "4007"}, {"3", "4002"}}));
  EXPECT_EQ(value("select count(*) from metrics"), "0");  // neither metric is complete
}

TEST_F(OmbrelCounts, LessThanLifetimeFormsPerResidencyPeriod) {
  // Hazard age bins 0-4, 5-17, 18-29, 30-49, 50-69 from the census bins 0-4, 5-17, 18-69: sector
  // 4001 has 10, 26 and 104 people there, so 10, 26, 104 x 12/52 = 24, 40 and 40 per hazard
  // bin; sector 4002 has 6 people aged 0-4 and no one else, and a count of 0 leaves it out.
  add_age_people("(4001, 1, 'M', 1, 10), (4001, 2, 'F', 1, 26), (4001, 3, 'M', 1, 104), "
                 "(4002, 1, 'F', 1, 6)");
  add_hq_lt("('50', 0, 2002, 4001, 1, 10, 2, ' ', 0, 0, 0, 0.3), "
            "('50', 0, 2002, 4002, 1, 10, 2, ' ', 0, 0, 0, 0.05), "
            "('50', 2, 2002, 4001, 1, 10, 2, ' ', 0, 0, 0, 3), "
            "('50', 2, 2002, 4002, 1, 10, 2, ' ', 0, 0, 0, 3)");
  run().res_periods_nc = {median_period(0), median_period(2), median_period(4)};

  Call c = call([&] {
    return run().hbf_lt_ombrel("hbf_lt", "hq_lt", 21, metrics_.conn(), *population_conn_);
  });
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(rows("select agebin_num, sector, population from ombrel_pop_agebin_nc where sector "
                 "in (4001, 4002) order by sector, agebin_num"),
            (Rows{{"0", "4001", "10"},
                  {"1", "4001", "26"},
                  {"2", "4001", "24"},
                  {"3", "4001", "40"},
                  {"4", "4001", "40"},
                  {"0", "4002", "6"},
                  {"1", "4002", "0"},
                  {"2", "4002", "0"},
                  {"3", "4002", "0"},
                  {"4", "4002", "0"}}));
  // Age bin 0: 6 people at 0.05 (bin 1), 10 at 0.3 (bin 3). Age bin 2: 24 people at 3 (bin 6);
  // sector 4002 has no one there. Age bin 4 has no hazard values: seven rows of 0.
  EXPECT_EQ(bins("hbf_lt", "FacilityID = 10 and agebin_num = 0"), "1:6,2:0,3:10,4:0,5:0,6:0,7:0");
  EXPECT_EQ(bins("hbf_lt", "FacilityID = 10 and agebin_num = 2"), "1:0,2:0,3:0,4:0,5:0,6:24,7:0");
  EXPECT_EQ(bins("hbf_lt", "FacilityID = 10 and agebin_num = 4"), "1:0,2:0,3:0,4:0,5:0,6:0,7:0");
  EXPECT_EQ(value("select group_concat(distinct RP_percentile) from hbf_lt"), "50");

  c = call([&] {
    return run().phd_lt_ombrel("phd_lt", "hq_lt", 23, metrics_.conn(), *population_conn_);
  });
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating phd_lt\n");  // the table was filled by hbf_lt
  // Each residency period is ranked on its own: 16 people in age bin 0, 24 in age bin 2.
  EXPECT_EQ(rows("select agebin_num, `rank`, hsect, num_people, percentage, cum_percentile from "
                 "phd_lt order by agebin_num, `rank`"),
            (Rows{{"0", "1", "4002", "6", "0.375", "0.375"},
                  {"0", "2", "4001", "10", "0.625", "1"},
                  {"2", "1", "4001", "24", "1", "1"}}));
  const std::string tail =
      "; 95th% HI value; total races; total genders; , cumulative all chemicals";
  EXPECT_EQ(rows("select metric_num, metric_desc, units, description from metrics order by "
                 "metric_num"),
            (Rows{{"21", "hbf_lt", "# people",
                   "hazard bin frequency counts - population count per user-specified hazard bin "
                   "due to HI resulting from less-than-lifetime inhalation exposure" +
                       tail},
                  {"23", "phd_lt", "NA",
                   "list of home sectors sorted by user-specified % annual inhalation HI with "
                   "corresponding population count and cumulative percent population values" +
                       tail}}));
}

TEST_F(OmbrelCounts, EachGenderAndResidencyPeriodRanksItsOwnValues) {
  // Genders each and two residency periods: the walk takes a group's cells gender by gender, each
  // gender's periods in turn, while the hazard table's key leads with the period; each value
  // reaches the cell of its own gender and period. Sector 4001 has 10 men aged 0-4 and 104 aged
  // 18-69 (24 of them in hazard age bin 2, 18-29); sector 4002 has 6 women aged 0-4.
  set_genders("each");
  run().res_periods_nc = {median_period(0), median_period(2)};
  add_age_people("(4001, 1, 'M', 1, 10), (4001, 3, 'M', 1, 104), (4002, 1, 'F', 1, 6)");
  add_hq_lt("('50', 0, 2002, 4001, 1, 10, 2, 'M', 0, 0, 0, 0.3), "
            "('50', 0, 2002, 4002, 1, 10, 2, 'F', 0, 0, 0, 0.05), "
            "('50', 2, 2002, 4001, 1, 10, 2, 'M', 0, 0, 0, 3), "
            "('50', 2, 2002, 4002, 1, 10, 2, 'F', 0, 0, 0, 4)");
  // With the run's buffer, and with one that sends the group's four values through the work file.
  for (const std::optional<std::string>& buffer : {std::optional<std::string>(), {kSmallBuffer}}) {
    SCOPED_TRACE(buffer.value_or("the run's buffer"));
    qt::exec_script(metrics_.conn(), "drop table if exists phd_lt;\ndelete from metrics;\n");
    const Call c = sorted_call(buffer, std::nullopt, [&] {
      return run().phd_lt_ombrel("phd_lt", "hq_lt", 23, metrics_.conn(), *population_conn_);
    });
    ASSERT_EQ(c.status, 0) << c.err;
    // Sector 4002 has no woman in age bin 2: its hazard there ranks no one.
    EXPECT_EQ(rows("select agebin_num, gender, hsect, num_people, risk_value, `rank` from phd_lt "
                   "order by agebin_num, gender desc"),
              (Rows{{"0", "M", "4001", "10", "0.3", "1"},
                    {"0", "F", "4002", "6", "0.05", "1"},
                    {"2", "M", "4001", "24", "3", "1"}}));
  }
}

TEST_F(OmbrelCounts, LessThanLifetimeHazardsAreReadThroughTheTablesKey) {
  // hq_lt as its calculator creates it, its key led by residency percentile and age bin: 40 source
  // groups (2, f, 3) of 10 home sectors each, two residency periods, 800 rows. Each group's
  // hazards are read through the key; a read that scanned the table once per group, as a
  // condition the key does not serve makes the server do, would step through 40 x 800 rows.
  run().source_groups.clear();
  for (int f = 1; f <= 40; ++f) add_group(2, f, 3);
  run().res_periods_nc = {median_period(0), median_period(2)};
  qt::exec_script(population_.conn(), R"(
    create table Ages (AgeBin int not null, MinAge int not null, MaxAge int not null);
    insert into Ages values (1, 0, 4), (2, 5, 17), (3, 18, 69);
    create table AgePop (HSectID int not null, AgeBin int not null, Gender char(1) not null,
      RaceID int not null, PopCnt int);
    insert into AgePop select 5000 + s.seq, a.seq, 'M', 1, 10 from seq_1_to_10 s, seq_1_to_3 a;
  )");
  qt::exec_script(metrics_.conn(), R"(
    delete from sectors;
    insert into sectors (RType, hsect, sectorName) select 'NC', 5000 + seq, '' from seq_1_to_10;
    insert into geo_xref_nc select 2, f.seq, 3, 5000 + s.seq from seq_1_to_40 f, seq_1_to_10 s;
    create table hq_lt (RP_percentile char(4) not null, agebin_num tinyint unsigned not null,
      year_num smallint unsigned not null, hsect int unsigned not null, StudyAreaID smallint
      unsigned not null, FacilityID smallint unsigned not null, SourceTypeID smallint unsigned not
      null, gender char(1) not null, RaceID tinyint not null, chemical_num smallint unsigned not
      null, organ_num smallint unsigned not null, risk_value float not null, primary key
      (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender,
      RaceID, chemical_num, organ_num));
    insert into hq_lt select '50', b.seq, 2002, 5000 + s.seq, 2, f.seq, 3, ' ', 0, 0, 0, 0.3
      from seq_0_to_2_step_2 b, seq_1_to_10 s, seq_1_to_40 f;
  )");
  const auto rows_scanned = [&] {
    return std::stoll(rows("show session status like 'Handler_read_rnd_next'").at(0).at(1));
  };
  const long long before = rows_scanned();
  const Call c = call([&] {
    return run().hbf_lt_ombrel("hbf_lt", "hq_lt", 21, metrics_.conn(), *population_conn_);
  });
  ASSERT_EQ(c.status, 0) << c.err;
  // The only scans are of the small tables read whole (the people per age bin, the sectors).
  EXPECT_LT(rows_scanned() - before, 800);
  // Age bin 0: 10 sectors of 10 people (the census bin 0-4) at 0.3, in bin 3.
  EXPECT_EQ(bins("hbf_lt", "FacilityID = 40 and agebin_num = 0"), "1:0,2:0,3:100,4:0,5:0,6:0,7:0");
  EXPECT_EQ(value("select count(*) from hbf_lt"), "560");
}

// ---- Pondrel ------------------------------------------------------------------------------------

class PondrelCounts : public SectorCounts {
 protected:
  void SetUp() override {
    SectorCounts::SetUp();
    run().model_pondrel = true;
    run().source_type_ids = {1, 2};
    add_group(6, 0, 0);
    // Sector 6001 stands for 2.5 + 2.5 people, 6003 for 0.25 (rounded: 0), 6005 for no one.
    qt::exec_script(metrics_.conn(), R"(
      create table pondrel_people (person int not null, hsect int not null, gender char(1) not
        null, RaceID tinyint not null, agebin tinyint, pop_factor float, primary key (person));
      insert into pondrel_people values (1, 6001, 'M', 1, 0, 2.5), (2, 6001, 'F', 1, 2, 2.5),
        (3, 6003, 'F', 2, 4, 0.25);
      create table pahq (year_num smallint unsigned not null, hsect int unsigned not null,
        state_id tinyint not null, county_id mediumint not null, urban_rural_id tinyint not null,
        SourceTypeID tinyint not null, gender char(1) not null, RaceID tinyint not null,
        chemical_num smallint unsigned not null, organ_num smallint unsigned not null,
        risk_value float not null);
      insert into pahq values (2001, 6001, 6, 0, 0, 1, ' ', 0, 0, 0, 0.5),
        (2001, 6003, 6, 0, 0, 1, ' ', 0, 0, 0, 0.75), (2001, 6005, 6, 0, 0, 1, ' ', 0, 0, 0, 0.1),
        (2001, 6003, 6, 0, 0, 2, ' ', 0, 0, 0, 4);
    )");
    run().year_list = {2001};
  }
};

TEST_F(PondrelCounts, PeoplePerHazardBinAndRankedSectors) {
  // With the run's buffer, and with one that sends the group's four values through the work file.
  for (const std::optional<std::string>& buffer : {std::optional<std::string>(), {kSmallBuffer}}) {
    SCOPED_TRACE(buffer.value_or("the run's buffer"));
    qt::exec_script(metrics_.conn(), "drop table if exists hbf, phd;\ndelete from metrics;\n");
    Call c = sorted_call(buffer, std::nullopt,
                         [&] { return run().hbf_pondrel("hbf", "pahq", 6, metrics_.conn()); });
    ASSERT_EQ(c.status, 0) << c.err;
    // Source type 1: 5 people at 0.5, the limit of bin 3; sector 6003 (0 people) adds nothing.
    EXPECT_EQ(bins("hbf", "SourceTypeID = 1"), "1:0,2:0,3:5,4:0,5:0,6:0,7:0");
    EXPECT_EQ(bins("hbf", "SourceTypeID = 2"), "1:0,2:0,3:0,4:0,5:0,6:0,7:0");

    c = sorted_call(buffer, std::nullopt,
                    [&] { return run().phd_pondrel("phd", "pahq", 8, metrics_.conn()); });
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "Calculating phd\n");
    // A sector of 0 people is ranked with a share of 0; the sector share is 1/2 per sector. A
    // group whose people all round to 0 has shares of 0, not NaN.
    EXPECT_EQ(rows("select SourceTypeID, `rank`, hsect, num_people, risk_value, percentage, "
                   "cum_percentile, hsect_cum_percentile from phd order by SourceTypeID, `rank`"),
              (Rows{{"1", "1", "6001", "5", "0.5", "1", "1", "0.5"},
                    {"1", "2", "6003", "0", "0.75", "0", "1", "1"},
                    {"2", "1", "6003", "0", "4", "0", "0", "1"}}));
  }
}

}  // namespace
}  // namespace quav::noncancer_test
