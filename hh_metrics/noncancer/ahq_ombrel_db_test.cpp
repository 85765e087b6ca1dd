// The annual hazard of the Ombrel population against the throwaway server: the persons chosen,
// their `ahq` rows, their hazard per chemical, organ and all chemicals, the sums over the
// aggregate source groups, the cross-reference and home sectors, the labels of the metrics rows.
// Expected values are worked by hand from the small studies below (values chosen as binary
// fractions, so the sums are exact).
#include <optional>

#include "noncancer_support.h"
#include "tests/noncancer_fixture.h"

namespace quav::noncancer_test {
namespace {

class AhqOmbrel : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    qt::exec_script(results_.conn(), std::string(kOmbrelRiskTable) + ";\n");
    qt::exec_script(micro_.conn(), std::string(kPerResultsTable) + ";\n");
    MetricsGenerator& g = run();
    g.model_ombrel = true;
    g.year_list = {2002};
    g.study_area_ids = {1};
    g.facility_ids = {10, 11};
    g.source_type_ids = {2, 0};
    // The groups set-up builds when facilities 10 and 11 of study area 1 have risks of source 2.
    for (auto [a, f, s] : std::vector<std::tuple<int, int, int>>{{1, 10, 2},
                                                                 {1, 10, 0},
                                                                 {1, 11, 2},
                                                                 {1, 11, 0},
                                                                 {1, 0, 0},
                                                                 {0, 10, 2},
                                                                 {0, 11, 2},
                                                                 {0, 0, 2},
                                                                 {0, 10, 0},
                                                                 {0, 11, 0},
                                                                 {0, 0, 0}}) {
      add_group(a, f, s);
    }
    set_genders("all");
    set_races("all", {});
    g.percentile_l = "95";
    g.percentile_nc = "95";
  }

  // Records of noncancer_risk: (person, year, study area, facility, source, chemical, value).
  void risks(const std::string& tuples) {
    qt::exec_script(results_.conn(),
                    "insert into noncancer_risk (person_num, year_num, StudyAreaID, FacilityID, "
                    "SourceTypeID, chemical_num, risk_value) values " +
                        tuples + ";\n");
  }
  // Rows of per_results: (person, study area, facility, source, hsect, age, gender, race).
  void persons(const std::string& tuples) {
    qt::exec_script(micro_.conn(),
                    "insert into per_results (person, StudyAreaID, FacilityID, SourceTypeID, "
                    "hsect, age, gender, RaceID) values " +
                        tuples + ";\n");
  }

  Call ahq() {
    return call([&] { return run().ahq_ombrel(results_.conn(), metrics_.conn(), micro_.conn()); });
  }

  // The hazard rows of a person: study area, facility, source type, chemical, organ, value.
  Rows hazard_of(int person) {
    return rows(
        "select StudyAreaID, FacilityID, SourceTypeID, chemical_num, organ_num, "
        "risk_value from ahq_risk where person_num = " +
        std::to_string(person) +
        " order by StudyAreaID, FacilityID, SourceTypeID, chemical_num, organ_num");
  }
};

TEST_F(AhqOmbrel, OnePersonOverTwoFacilitiesGivesTheTwelveForms) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  add_chemical(2, "50-00-0", true, 3);
  build_chemical_groups();
  // Person 7 has values in (1, 10, 2) and (1, 11, 2), and a record without a facility, which
  // belongs to no group. Person 8's values are all 0.
  risks(
      "(7, 2002, 1, 10, 2, 1, 0.25), (7, 2002, 1, 10, 2, 2, 0.5), (7, 2002, 1, 11, 2, 1, 0.125), "
      "(7, 2002, 1, NULL, 2, 1, 4), (8, 2002, 1, 10, 2, 1, 0), (8, 2002, 1, 10, 2, 2, 0)");
  persons(
      "(7, 1, 10, 2, 4001, 30, 'M', 1), (7, 1, 11, 2, 4001, 30, 'M', 1), "
      "(8, 1, 10, 2, 4002, 12, 'F', 4)");

  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating AHQ\n");
  // (1,10,2) = 0.25 + 0.5, (1,11,2) = 0.125; each aggregate sums the fully specified rows it
  // covers: all of study area 1 or source 2 = 0.875, facility 10 = 0.75, facility 11 = 0.125.
  EXPECT_EQ(hazard_of(7), (Rows{{"0", "0", "0", "0", "0", "0.875"},
                                {"0", "0", "2", "0", "0", "0.875"},
                                {"0", "10", "0", "0", "0", "0.75"},
                                {"0", "10", "2", "0", "0", "0.75"},
                                {"0", "11", "0", "0", "0", "0.125"},
                                {"0", "11", "2", "0", "0", "0.125"},
                                {"1", "0", "0", "0", "0", "0.875"},
                                {"1", "0", "2", "0", "0", "0.875"},
                                {"1", "10", "0", "0", "0", "0.75"},
                                {"1", "10", "2", "0", "0", "0.75"},
                                {"1", "11", "0", "0", "0", "0.125"},
                                {"1", "11", "2", "0", "0", "0.125"}}));
  // The all-chemicals row of the group keeps its 0; sums of 0 are not kept.
  EXPECT_EQ(hazard_of(8), (Rows{{"1", "10", "2", "0", "0", "0"}}));
  EXPECT_EQ(rows("select person_num, hsect, age, concat('[', gender, ']'), RaceID from ahq "
                 "order by person_num"),
            (Rows{{"7", "4001", "30", "[]", "0"}, {"8", "4002", "12", "[]", "0"}}));
  EXPECT_EQ(rows("select * from geo_xref_nc where StudyAreaID = 1 order by FacilityID, "
                 "SourceTypeID, hsect"),
            (Rows{{"1", "0", "0", "4001"},
                  {"1", "0", "2", "4001"},
                  {"1", "10", "0", "4001"},
                  {"1", "10", "2", "4001"},
                  {"1", "10", "2", "4002"},
                  {"1", "11", "0", "4001"},
                  {"1", "11", "2", "4001"}}));
  EXPECT_EQ(rows("select RType, hsect, sectorName from sectors order by hsect"),
            (Rows{{"NC", "4001", ""}, {"NC", "4002", ""}}));
  EXPECT_EQ(
      rows("select metric_num, metric_desc, genders, races, chemicals, units, description "
           "from metrics"),
      (Rows{{"2", "ahq", "", " ", " ", "chronic HI per yr exposure",  // genders: char(4)
             "chronic noncancer HI per modeled individual resulting from one year of "
             "inhalation exposure; total races; total genders; , cumulative all chemicals"}}));
  // No metric of the chain asked for: the staging table goes, nothing else is made.
  EXPECT_FALSE(table_exists("tmp_ahq_risk"));
}

TEST_F(AhqOmbrel, ValuesPerChemicalAndTargetOrgan) {
  MetricsGenerator& g = run();
  g.aggregate_none = g.aggregate_organ = g.aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  add_chemical(2, "50-00-0", true, 3);
  add_chemical(3, "107-02-8", true, 5);
  add_chemical(4, "18540-29-9", false, 0);  // no reference concentration
  add_chemical(5, "7439-97-6", true, 0);    // no target organ
  build_chemical_groups();
  // Chemical 1: the last record of 0 or more counts (0.75), a later negative one does not.
  // Chemical 2: 0 is a value. Chemical 3: no record. Chemical 4 is no noncancer chemical and
  // chemical 6 not selected: neither counts.
  risks(
      "(7, 2002, 1, 10, 2, 1, 0.5), (7, 2002, 1, 10, 2, 1, 0.75), (7, 2002, 1, 10, 2, 1, -1), "
      "(7, 2002, 1, 10, 2, 2, 0), (7, 2002, 1, 10, 2, 4, 9), (7, 2002, 1, 10, 2, 6, 1), "
      "(7, 2002, 1, 10, 2, 5, 0.5)");
  persons("(7, 1, 10, 2, 4001, 30, 'M', 1)");

  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(rows("select chemical_num, organ_num, risk_value from ahq_risk where StudyAreaID = 1 "
                 "and FacilityID = 10 and SourceTypeID = 2 order by chemical_num, organ_num"),
            (Rows{{"0", "0", "1.25"},  // all: 0.75 + 0.5 (values above 0)
                  {"0", "3", "0.75"},  // organ 3: 0.75 + 0; organ 5 has no value
                  {"1", "0", "0.75"},
                  {"2", "0", "0"},
                  {"5", "0", "0.5"}}));
  // Every pair is summed over the aggregate groups once, also the pair (0, 0) that the organ
  // group 0 shares with all chemicals: (0, 0, 0) of the pair holds the sum over all chemicals.
  EXPECT_EQ(rows("select chemical_num, organ_num, risk_value from ahq_risk where StudyAreaID = 0 "
                 "and FacilityID = 0 and SourceTypeID = 0 order by chemical_num, organ_num"),
            (Rows{{"0", "0", "1.25"}, {"0", "3", "0.75"}, {"1", "0", "0.75"}, {"5", "0", "0.5"}}));
  EXPECT_EQ(value("select chemicals from metrics where metric_num = 2"),
            "71-43-2,50-00-0,107-02-8,7439-97-6");
  EXPECT_EQ(value("select units from metrics where metric_num = 2"), "chronic HQ per yr exposure");
}

TEST_F(AhqOmbrel, PersonsChosenByGenderAndRace) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  build_chemical_groups();
  set_genders("m");
  set_races("1", {1});
  run().year_list = {1999, 2002};
  // Person 7 (M, race 1) is taken; 8 (F) and 9 (race 4) are not; 10 has no per_results row. In
  // 1999 group (1, 11, 2) holds only person 8.
  risks(
      "(7, 2002, 1, 10, 2, 1, 0.25), (8, 2002, 1, 10, 2, 1, 0.5), (9, 2002, 1, 10, 2, 1, 0.5), "
      "(10, 2002, 1, 10, 2, 1, 0.5), (8, 1999, 1, 11, 2, 1, 0.5)");
  persons(
      "(7, 1, 10, 2, 4001, 30, 'M', 1), (8, 1, 10, 2, 4002, 12, 'F', 1), "
      "(8, 1, 11, 2, 4002, 12, 'F', 1), (9, 1, 10, 2, 4003, 50, 'M', 4), "
      "(7, 1, 10, 2, 4009, 99, 'm', 1)");

  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  // The notes come in loop order: years, then source groups.
  EXPECT_EQ(c.err,
            "Calculating AHQ\n"
            "no people for study area = 1, facility = 11, source = 2\n"
            "per_results not found for person = 10\n");
  // The first per_results row of the person counts.
  EXPECT_EQ(rows("select person_num, hsect, age, gender, RaceID from ahq"),
            (Rows{{"7", "4001", "30", "M", "1"}}));
  EXPECT_EQ(value("select group_concat(distinct person_num) from ahq_risk"), "7");
  EXPECT_EQ(rows("select genders, races, description from metrics"),
            (Rows{{"M", "1",
                   "chronic noncancer HI per modeled individual resulting from one year of "
                   "inhalation exposure; White; males; , cumulative all chemicals"}}));
}

TEST_F(AhqOmbrel, PersonRowFromTheFirstGroupMet) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  build_chemical_groups();
  run().year_list = {1999, 2002};
  // Person 7 is met first in 1999, group (1, 11, 2): its row there gives the person row. Person 9
  // has no per_results row in group (1, 10, 2): in 1999, when the person is not yet written, the
  // group gives no values; in 2002 it does, the person being written in 1999 by group (1, 11, 2).
  risks(
      "(7, 2002, 1, 10, 2, 1, 0.25), (7, 1999, 1, 11, 2, 1, 0.5), "
      "(9, 1999, 1, 10, 2, 1, 0.25), (9, 1999, 1, 11, 2, 1, 0.5), (9, 2002, 1, 10, 2, 1, 0.125)");
  persons(
      "(7, 1, 10, 2, 4001, 30, 'M', 1), (7, 1, 11, 2, 4002, 31, 'M', 1), "
      "(9, 1, 11, 2, 4003, 40, 'F', 1)");

  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating AHQ\n");
  EXPECT_EQ(rows("select person_num, hsect, age from ahq order by person_num"),
            (Rows{{"7", "4002", "31"}, {"9", "4003", "40"}}));
  EXPECT_EQ(rows("select year_num, FacilityID, risk_value from ahq_risk where person_num = 9 and "
                 "StudyAreaID = 1 and FacilityID <> 0 and SourceTypeID = 2 order by year_num"),
            (Rows{{"1999", "11", "0.5"}, {"2002", "10", "0.125"}}));
}

TEST_F(AhqOmbrel, RefusedPersonRowIsReportedAndTheOthersWritten) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  build_chemical_groups();
  run().year_list = {1999, 2002};
  // Under strict mode `ahq` refuses an age of 300 and a missing age. Person 8 is met first in
  // 1999, group (1, 10, 2), whose row is refused; group (1, 11, 2) of 2002 gives its row. Person 10
  // has no row the table takes: its value stands in its group, but as it is in no sector it is in
  // no sum.
  risks(
      "(7, 2002, 1, 10, 2, 1, 0.25), (8, 1999, 1, 10, 2, 1, 0.5), (8, 2002, 1, 11, 2, 1, 0.125), "
      "(10, 2002, 1, 10, 2, 1, 0.75)");
  persons(
      "(7, 1, 10, 2, 4001, 30, 'M', 1), (8, 1, 10, 2, 4002, 300, 'F', 1), "
      "(8, 1, 11, 2, 4002, 45, 'F', 1), (10, 1, 10, 2, 4003, NULL, 'M', 1)");

  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err,
            "Calculating AHQ\n"
            "Error writing peron# 8 to output database; Out of range value for column 'age' at "
            "row 1\n"
            "Error writing peron# 10 to output database; Column 'age' cannot be null\n");
  EXPECT_EQ(rows("select person_num, hsect, age from ahq order by person_num"),
            (Rows{{"7", "4001", "30"}, {"8", "4002", "45"}}));
  EXPECT_EQ(rows("select hsect from sectors order by hsect"), (Rows{{"4001"}, {"4002"}}));
  // Person 10: its own row and no sum. Person 8: its rows of both years, each with the seven
  // sums over the aggregate groups. Person 7: one row and its seven sums.
  EXPECT_EQ(rows("select year_num, StudyAreaID, FacilityID, SourceTypeID, risk_value from "
                 "ahq_risk where person_num = 10"),
            (Rows{{"2002", "1", "10", "2", "0.75"}}));
  EXPECT_EQ(rows("select year_num, count(*), min(risk_value), max(risk_value) from ahq_risk "
                 "where person_num = 8 group by year_num order by year_num"),
            (Rows{{"1999", "8", "0.5", "0.5"}, {"2002", "8", "0.125", "0.125"}}));
  EXPECT_EQ(value("select count(*) from ahq_risk where person_num = 7"), "8");
}

// Inputs whose columns admit NULL (hh_risk declares them not null; a study prepared otherwise may
// not): the record is named and the driver ends, instead of failing on a work table ("Column
// 'taken' cannot be null") or dropping the value from every sum.
TEST_F(AhqOmbrel, ANullGenderWhereGendersAreComparedIsNamed) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  build_chemical_groups();
  set_genders("m");
  qt::exec_script(micro_.conn(), "alter table per_results modify gender char(1);\n");
  risks("(7, 2002, 1, 10, 2, 1, 0.25), (8, 2002, 1, 11, 2, 1, 0.5)");
  persons("(7, 1, 10, 2, 4001, 30, 'M', 1), (8, 1, 11, 2, 4002, 12, NULL, 1)");

  const Call c = ahq();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err,
            "Calculating AHQ\n"
            "per_results holds NULL as the gender of person = 8 in study area = 1, facility = 11, "
            "source = 2\n");
  EXPECT_EQ(value("select count(*) from ahq"), "0");
}

TEST_F(AhqOmbrel, ANullRiskValueIsNamed) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  build_chemical_groups();
  qt::exec_script(results_.conn(), "alter table noncancer_risk modify risk_value float;\n");
  risks("(7, 2002, 1, 10, 2, 1, 0.25), (8, 2002, 1, 11, 2, 1, NULL)");
  persons("(7, 1, 10, 2, 4001, 30, 'M', 1), (8, 1, 11, 2, 4002, 12, 'F', 1)");

  const Call c = ahq();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err,
            "Calculating AHQ\n"
            "noncancer_risk holds a NULL risk_value in record recnum = 2 (person = 8, year = 2002, "
            "chemical = 1)\n");
  EXPECT_EQ(value("select count(*) from ahq_risk"), "0");
}

TEST_F(AhqOmbrel, NoHazardValuesEndTheDriverWithoutFailure) {
  run().aggregate_all = true;
  add_chemical(1, "71-43-2", true, 3);
  build_chemical_groups();
  risks("(7, 2002, 1, NULL, 2, 1, 0.25)");  // in no fully specified group
  persons("(7, 1, 10, 2, 4001, 30, 'M', 1)");

  const Call c = ahq();
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "Calculating AHQ\nNo noncancer results produced for these chemicals. \n");
  EXPECT_EQ(value("select count(*) from ahq") + value("select count(*) from ahq_risk"), "00");
  EXPECT_EQ(value("select count(*) from sectors") + value("select count(*) from metrics"), "00");
  EXPECT_TRUE(table_exists("tmp_ahq_risk"));  // the chain did not run
}

// ---- counts ------------------------------------------------------------------------------------

TEST_F(NoncancerDb, CountsAreReadWholeAndAFailedCountIsReported) {
  std::optional<long long> n;
  auto count = [&](const std::string& sql) {
    return call([&] {
      n = noncancer::count_of(metrics_.conn(), sql, "Error counting; ");
      return 0;
    });
  };
  // 3 x 10^9 rows, above the largest int (2^31 - 1), are counted as they stand.
  Call c = count("select 3000000000");
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(n, std::optional<long long>(3000000000LL));
  c = count("select count(*) from no_such_table");
  EXPECT_EQ(n, std::nullopt);
  EXPECT_EQ(c.err.rfind("Error counting; Table ", 0), 0u) << c.err;
}

// ---- labels ------------------------------------------------------------------------------------

TEST_F(AhqOmbrel, LabelsOfTheMetricsRows) {
  const struct {
    bool none, organ, all;
    const char* percentile_l;
    const char* percentile_nc;
    const char* genders;
    const char* races;
    const char* statistic_l;
    const char* statistic_nc;
    const char* chemicals;
    const char* description;
  } cases[] = {
      {true, false, true, "50", "max", "each", "each", "50th% HQ value", "max HQ value",
       "each chemical, cumulative all chemicals",
       "chronic noncancer HQ per modeled individual resulting from one year of inhalation "
       "exposure; each race; each gender; each chemical, cumulative all chemicals"},
      {false, true, true, "max", "mean", "f", "4", "max HI value", "mean HI value",
       ", cumulative all chemicals, cumulative target organ/system-specific",
       "chronic noncancer HI per modeled individual resulting from one year of inhalation "
       "exposure; Pacific Isl; females; , cumulative all chemicals, cumulative target "
       "organ/system-specific"},
      {false, true, false, "95", "99", "all", "all", "95th% HI value", "99th% HI value",
       ", cumulative target organ/system-specific",
       "chronic noncancer HI per modeled individual resulting from one year of inhalation "
       "exposure; total races; total genders; , cumulative target organ/system-specific"},
  };
  for (const auto& c : cases) {
    MetricsGenerator& g = run();
    g.aggregate_none = c.none;
    g.aggregate_organ = c.organ;
    g.aggregate_all = c.all;
    g.percentile_l = c.percentile_l;
    g.percentile_nc = c.percentile_nc;
    set_genders(c.genders);
    set_races(c.races, {std::atoi(c.races)});
    std::string description;
    const Call r = call([&] { return g.set_hazard_labels(metrics_.conn(), description); });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(g.statistic_label_l, c.statistic_l);
    EXPECT_EQ(g.statistic_label_nc, c.statistic_nc);
    EXPECT_EQ(g.chemical_description, c.chemicals);
    EXPECT_EQ(description, c.description);
  }
  MetricsGenerator& g = run();
  set_races("7", {7});
  std::string description;
  const Call missing = call([&] { return g.set_hazard_labels(metrics_.conn(), description); });
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Race not found for RaceID = 7\n");
}

}  // namespace
}  // namespace quav::noncancer_test
