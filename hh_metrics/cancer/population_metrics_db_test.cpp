// The risk bin frequency and the ranked home sectors of both models against the throwaway server,
// each called on lifetime risks and populations the test writes; expected rows worked by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cancer_study.h"
#include "sort_buffer_testing.h"

namespace quav {
namespace {

using namespace quav::cancer_testing;
namespace qt = quav::testing;

SourceGroup group(int a, int f, int s) {
  SourceGroup g;
  g.set_study_area_id(a);
  g.set_facility_id(f);
  g.set_source_type_id(s);
  return g;
}

PersonValue all_chemicals() { return PersonValue(); }  // (0, 0)

// Lifetime risks of year 2001, all genders and races, all chemicals. Group (1, 10, 1): sectors 1
// to 5; group (0, 0, 0): sectors 1, 2, 3 and 6; group (2, 20, 1) has no home sector. People:
// 1: 100, 2: 250, 3: 40, 4: 0, 5: none known, 6: 20000001.
class OmbrelPopulationMetrics : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.run->year_list = {2001};
    b_.run->source_groups = {group(1, 10, 1), group(2, 20, 1), group(0, 0, 0)};
    b_.run->chemical_groups_c = {all_chemicals()};
    b_.exec(R"(
      insert into sectors (RType, hsect, sectorName) values ('C', 1, ''), ('C', 2, ''), ('C', 3, ''),
        ('C', 4, ''), ('C', 5, ''), ('C', 6, ''), ('NC', 7, '');
      create table geo_xref (StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not null,
        SourceTypeID smallint unsigned not null, hsect int unsigned not null,
        primary key (StudyAreaID, FacilityID, SourceTypeID, hsect));
      insert into geo_xref values (1, 10, 1, 1), (1, 10, 1, 2), (1, 10, 1, 3), (1, 10, 1, 4), (1, 10, 1, 5),
        (0, 0, 0, 1), (0, 0, 0, 2), (0, 0, 0, 3), (0, 0, 0, 6);
      create table lcr (year_num smallint unsigned not null, hsect int unsigned not null,
        StudyAreaID smallint unsigned not null, FacilityID smallint unsigned not null,
        SourceTypeID smallint unsigned not null, gender char(1) not null, RaceID tinyint not null,
        chemical_num smallint unsigned not null, woe_id smallint unsigned not null, risk_value float not null,
        primary key (year_num, StudyAreaID, FacilityID, SourceTypeID, hsect, gender, RaceID, chemical_num, woe_id));
      insert into lcr values
        (2001, 1, 1, 10, 1, ' ', 0, 0, 0, 5e-6), (2001, 2, 1, 10, 1, ' ', 0, 0, 0, 5e-3),
        (2001, 3, 1, 10, 1, ' ', 0, 0, 0, 1e-5), (2001, 4, 1, 10, 1, ' ', 0, 0, 0, 2e-6),
        (2001, 5, 1, 10, 1, ' ', 0, 0, 0, 1e-4),
        (2001, 2, 0, 0, 0, ' ', 0, 0, 0, 2e-5), (2001, 1, 0, 0, 0, ' ', 0, 0, 0, 2e-5),
        (2001, 3, 0, 0, 0, ' ', 0, 0, 0, 1e-5), (2001, 6, 0, 0, 0, ' ', 0, 0, 0, 3);
    )");
    qt::exec_script(population_.conn(), R"(
      create table TotPop (HSectID int not null, Gender char(1) not null, RaceID int not null, PopCnt int);
      insert into TotPop values (1, 'M', 1, 60), (1, 'F', 2, 40), (2, 'M', 1, 250), (3, 'F', 1, 40),
        (4, 'M', 1, 0), (6, 'M', 1, 20000000), (6, 'F', 1, 1);
    )");
  }

  // prd_ombrel with the sort's buffer of `buffer` (the default when none) and its work file in
  // `tmpdir`, its standard error in err_; the run's buffer obtained afresh, as at a run's start.
  int prd_with_buffer(const std::optional<std::string>& buffer,
                      const std::optional<std::string>& tmpdir = std::nullopt) {
    int status = -1;
    ::testing::internal::CaptureStderr();
    qt::with_sort_buffer(buffer, tmpdir, [&] {
      status = b_.run->prd_ombrel(b_.metrics->conn(), population_.conn());
    });
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // The rows of prd worked by hand below.
  void expect_ranked_sectors();

  BareRun b_;
  qt::ScratchDb population_{"hhc_bpop"};
  std::string err_;
};

TEST_F(OmbrelPopulationMetrics, RiskBinFrequency) {
  ::testing::internal::CaptureStderr();
  const int status = b_.run->rbf_ombrel(b_.metrics->conn(), population_.conn());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << err;
  // Sector 5 has no population row; it is stored as 0 and counts for no one.
  EXPECT_EQ(err, "Calculating RBF\nNo population records found for sector 5\n");
  EXPECT_EQ(b_.rows("select sector, population from ombrel_pop_c order by sector"),
            (Rows{{"1", "100"}, {"2", "250"}, {"3", "40"}, {"4", "0"}, {"5", "0"},
                  {"6", "20000001"}}));
  // (1, 10, 1): sectors 1 and 3 in bin 2 (3 at its limit), sector 2 in bin 5; 4 and 5 count for
  // no one. (0, 0, 0): 3 in bin 2, 1 and 2 in bin 3, 6 above the last limit in bin 7, exactly.
  // (2, 20, 1) has no home sector and no row.
  EXPECT_EQ(b_.rows("select StudyAreaID, FacilityID, SourceTypeID, group_concat(num_people order "
                    "by bin_num) from rbf where year_num = 2001 and gender = ' ' and RaceID = 0 "
                    "and chemical_num = 0 and woe_id = 0 group by 1, 2, 3 order by 1, 2, 3"),
            (Rows{{"0", "0", "0", "0,40,350,0,0,0,20000001"}, {"1", "10", "1", "0,140,0,0,250,0,0"}}));
  EXPECT_EQ(b_.value("select count(*) from rbf"), "14");
  EXPECT_EQ(b_.rows("select metric_num, metric_desc, units from metrics"),
            (Rows{{"5", "rbf", "# people"}}));
}

TEST_F(OmbrelPopulationMetrics, RankedHomeSectors) {
  // With the sort's buffer of the run, and with one of three rows a run, which sends group
  // (0, 0, 0) through the work file.
  for (const std::optional<std::string>& buffer : {std::optional<std::string>(), {"256"}}) {
    SCOPED_TRACE(buffer.value_or("the run's buffer"));
    b_.exec("drop table if exists prd;\ndelete from metrics;");
    const int status = prd_with_buffer(buffer);
    ASSERT_EQ(status, 0) << err_;
    expect_ranked_sectors();
  }
}

TEST_F(OmbrelPopulationMetrics, AWorkFileThatCannotBeMadeEndsTheRankingsAfterTheGroupsBeforeIt) {
  // Group (1, 10, 1) has three sectors with people, which the buffer holds; group (0, 0, 0) four,
  // which need the work file.
  const int status = prd_with_buffer("256", "/nonexistent/hhc-sort");
  EXPECT_EQ(status, 1);
  const std::string message =
      "Error sorting the rankings of year 2001; cannot make a sorting work file in "
      "/nonexistent/hhc-sort: No such file or directory\n";
  ASSERT_GE(err_.size(), message.size()) << err_;
  EXPECT_EQ(err_.substr(err_.size() - message.size()), message);
  EXPECT_EQ(b_.rows("select StudyAreaID, hsect, `rank` from prd order by `rank`"),
            (Rows{{"1", "1", "1"}, {"1", "3", "2"}, {"1", "2", "3"}}));
  EXPECT_EQ(b_.value("select count(*) from metrics"), "0");
}

void OmbrelPopulationMetrics::expect_ranked_sectors() {
  const Rows rows = b_.rows(
      "select StudyAreaID, hsect, num_people, risk_value, percentage, cum_percentile, `rank` from "
      "prd order by StudyAreaID, `rank`");
  // (1, 10, 1): 1 (5e-6, 100), 3 (1e-5, 40), 2 (5e-3, 250) of 390 people; 4 and 5 have no
  // people. (0, 0, 0): 3, then 1 and 2 of equal risk in home-sector order, then 6; of 20000391.
  const struct {
    const char* area;
    const char* hsect;
    const char* people;
    double risk, share, cum;
  } expected[] = {
      {"0", "3", "40", 1e-5, 40.0 / 20000391, 40.0 / 20000391},
      {"0", "1", "100", 2e-5, 100.0 / 20000391, 140.0 / 20000391},
      {"0", "2", "250", 2e-5, 250.0 / 20000391, 390.0 / 20000391},
      {"0", "6", "20000001", 3, 20000001.0 / 20000391, 1},
      {"1", "1", "100", 5e-6, 100.0 / 390, 100.0 / 390},
      {"1", "3", "40", 1e-5, 40.0 / 390, 140.0 / 390},
      {"1", "2", "250", 5e-3, 250.0 / 390, 1},
  };
  ASSERT_EQ(rows.size(), 7u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(rows[i][0], e.area) << i;
    EXPECT_EQ(rows[i][1], e.hsect) << i;
    EXPECT_EQ(rows[i][2], e.people) << i;
    EXPECT_TRUE(near(rows[i][3], e.risk)) << i << ": " << rows[i][3];
    EXPECT_NEAR(real(rows[i][4]), e.share, 5e-6 * e.share) << i;  // six digits written
    EXPECT_NEAR(real(rows[i][5]), e.cum, 2e-6) << i;
    EXPECT_EQ(rows[i][6], i < 4 ? std::to_string(i + 1) : std::to_string(i - 3)) << i;
  }
  EXPECT_EQ(b_.value("select metric_desc from metrics where metric_num = 7"), "prd");
}

TEST_F(OmbrelPopulationMetrics, StoredPopulationsServeTheLaterCalculators) {
  // A table filled by an earlier calculator is used as it stands: the population database is not
  // read again (here it is gone).
  ASSERT_EQ(b_.run->rbf_ombrel(b_.metrics->conn(), population_.conn()), 0);
  qt::query_rows(population_.conn(), "drop table TotPop");
  b_.exec("update ombrel_pop_c set population = 1 where sector = 6");
  ::testing::internal::CaptureStderr();
  const int status = b_.run->prd_ombrel(b_.metrics->conn(), population_.conn());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << err;
  EXPECT_EQ(err, "Calculating PRD\n");
  EXPECT_EQ(b_.value("select num_people from prd where StudyAreaID = 0 and hsect = 6"), "1");
}

TEST_F(OmbrelPopulationMetrics, FailedCountOfThePopulationTableFailsTheCalculator) {
  // The table stands, but cannot be counted: the calculator stops instead of taking every sector
  // as without people.
  b_.exec(R"(
    create function unreadable() returns int deterministic
      begin signal sqlstate '45000' set message_text = 'population table unreadable'; return 0; end;
    create view ombrel_pop_c as select 1 as sector, ' ' as gender, 0 as RaceID, unreadable() as population;
  )");
  ::testing::internal::CaptureStderr();
  const int status = b_.run->prd_ombrel(b_.metrics->conn(), population_.conn());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err,
            "Calculating PRD\nError obtaining count of temporary population table. population "
            "table unreadable\n");
  EXPECT_EQ(b_.value("select count(*) from prd"), "0");
  EXPECT_EQ(b_.value("select count(*) from metrics"), "0");
}

TEST_F(OmbrelPopulationMetrics, AYearThatCannotBeReadStopsTheCalculatorAfterTheRowsBeforeIt) {
  // The server refuses the lifetime risks of 2002, the second year: the rows of 2001, computed
  // before it, are written, then the failure is reported.
  b_.run->year_list = {2001, 2002};
  b_.exec(R"(
    rename table lcr to lcr_data;
    create view lcr as select year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender,
      RaceID, chemical_num, woe_id, case when year_num = 2002 then (select 1 union select 2)
      else risk_value end as risk_value from lcr_data;
    insert into lcr_data select 2002, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID,
      chemical_num, woe_id, risk_value from lcr_data;
  )");
  ::testing::internal::CaptureStderr();
  int status = b_.run->rbf_ombrel(b_.metrics->conn(), population_.conn());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err,
            "Calculating RBF\nNo population records found for sector 5\nError reading lcr file "
            "for year 2002; Subquery returns more than 1 row\n");
  EXPECT_EQ(b_.value("select count(*) from rbf where year_num = 2001"), "14");
  EXPECT_EQ(b_.value("select count(*) from rbf"), "14");

  ::testing::internal::CaptureStderr();
  status = b_.run->prd_ombrel(b_.metrics->conn(), population_.conn());
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err,
            "Calculating PRD\nError reading lcr file for year 2002; Subquery returns more than 1 "
            "row\n");
  EXPECT_EQ(b_.value("select count(*) from prd where year_num = 2001"), "7");
  EXPECT_EQ(b_.value("select count(*) from prd"), "7");
  EXPECT_EQ(b_.value("select count(*) from metrics"), "0");
}

// Pondrel: people behind the persons of sectors 1 (60.4 + 39.8: 100), 2 (250), 3 (0.3: 0);
// sector 4 has no person. Lifetime risks of state 6, source type 1; state 6 county 6001 has none;
// all states only sector 3.
class PondrelPopulationMetrics : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.run->year_list = {2001};
    b_.run->source_groups = {group(6, 0, 0), group(6, 6001, 0), group(0, 0, 0)};
    b_.run->source_type_ids = {1, 2};
    b_.run->chemical_groups_c = {all_chemicals()};
    b_.exec(R"(
      create table pondrel_people (person int not null, hsect int not null, gender char(1) not null,
        RaceID tinyint not null, agebin tinyint, pop_factor float, primary key (person));
      insert into pondrel_people values (1, 1, 'M', 1, 0, 60.4), (2, 1, 'F', 2, 3, 39.8),
        (3, 2, 'M', 1, 1, 250), (4, 3, 'F', 1, 2, 0.3);
      create table lcr (year_num smallint unsigned not null, hsect int unsigned not null,
        state_id tinyint not null, county_id mediumint not null, urban_rural_id tinyint not null,
        SourceTypeID tinyint not null, gender char(1) not null, RaceID tinyint not null,
        chemical_num smallint unsigned not null, woe_id smallint unsigned not null, risk_value float not null,
        primary key (year_num, state_id, county_id, urban_rural_id, hsect, SourceTypeID, gender, RaceID,
          chemical_num, woe_id));
      insert into lcr values
        (2001, 1, 6, 0, 0, 1, ' ', 0, 0, 0, 5e-6), (2001, 2, 6, 0, 0, 1, ' ', 0, 0, 0, 5e-3),
        (2001, 3, 6, 0, 0, 1, ' ', 0, 0, 0, 1e-5), (2001, 4, 6, 0, 0, 1, ' ', 0, 0, 0, 2e-6),
        (2001, 3, 0, 0, 0, 2, ' ', 0, 0, 0, 1e-5);
    )");
  }

  BareRun b_;
};

TEST_F(PondrelPopulationMetrics, RiskBinFrequency) {
  ::testing::internal::CaptureStderr();
  const int status = b_.run->rbf_pondrel(b_.metrics->conn());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << err;
  EXPECT_EQ(err, "Calculating RBF\n");
  // Every source type of a group with home sectors gets its seven rows; county 6001 none.
  EXPECT_EQ(b_.rows("select state_id, county_id, SourceTypeID, group_concat(num_people order by "
                    "bin_num) from rbf group by 1, 2, 3 order by 1, 2, 3"),
            (Rows{{"0", "0", "1", "0,0,0,0,0,0,0"},
                  {"0", "0", "2", "0,0,0,0,0,0,0"},
                  {"6", "0", "1", "0,100,0,0,250,0,0"},
                  {"6", "0", "2", "0,0,0,0,0,0,0"}}));
}

TEST_F(PondrelPopulationMetrics, RankedHomeSectors) {
  // With the sort's buffer of the run, and with one of three rows a run, which sends the four rows
  // of state 6 through the work file.
  for (const std::optional<std::string>& buffer : {std::optional<std::string>(), {"256"}}) {
    SCOPED_TRACE(buffer.value_or("the run's buffer"));
    b_.exec("drop table if exists prd;\ndelete from metrics;");
    int status = -1;
    ::testing::internal::CaptureStderr();
    qt::with_sort_buffer(buffer, std::nullopt,
                         [&] { status = b_.run->prd_pondrel(b_.metrics->conn()); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << err;
    // State 6, source 1: 1 (5e-6, 100), 3 (1e-5, 0 people, ranked all the same), 2 (5e-3, 250);
    // sector 4 has no one behind it. All states, source 2: sector 3 alone, of 0 people: share 0.
    EXPECT_EQ(b_.rows("select state_id, SourceTypeID, hsect, num_people, round(percentage, 6), "
                      "round(cum_percentile, 6), round(hsect_cum_percentile, 6), `rank` from prd "
                      "order by state_id, SourceTypeID, `rank`"),
              (Rows{{"0", "2", "3", "0", "0.000000", "0.000000", "1.000000", "1"},
                    {"6", "1", "1", "100", "0.285714", "0.285714", "0.333333", "1"},
                    {"6", "1", "3", "0", "0.000000", "0.285714", "0.666667", "2"},
                    {"6", "1", "2", "250", "0.714286", "1.000000", "1.000000", "3"}}));
  }
}

}  // namespace
}  // namespace quav
