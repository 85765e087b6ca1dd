// The annual hazard of the Pondrel population against the throwaway server: the person rows at
// each geography level, with the demographic group's gender, race and age bin (" " and 0 where
// genders or races are summed), the hazard values per source type, the metrics row and the home
// sectors. Expected values are worked by hand from the small study below.
#include "tests/noncancer_fixture.h"

namespace quav::noncancer_test {
namespace {

class AhqPondrel : public NoncancerDb {
 protected:
  void SetUp() override {
    NoncancerDb::SetUp();
    qt::exec_script(results_.conn(), std::string(kPondrelRiskTable) + ";\n");
    MetricsGenerator& g = run();
    g.model_pondrel = true;
    g.year_list = {2001};
    g.source_type_ids = {1, 2};
    g.aggregate_none = g.aggregate_organ = g.aggregate_all = true;
    add_chemical(1, "71-43-2", true, 3);
    add_chemical(3, "107-02-8", true, 3);
    add_chemical(4, "18540-29-9", true, 0);
    build_chemical_groups();
    // Demographic groups: 1 men of race 1 in age bin 1, 2 women of race 4 in age bin 3.
    add_demo_group(1, "M", 1, 1);
    add_demo_group(2, "F", 4, 3);
    set_genders("each");
    set_races("each", {1, 4});
    // Person 11 (group 1) lives in county 6001 (urban/rural class 1), person 12 (group 2) in
    // county 6003 (class 2).
    risks(
        "(11, 1, 2001, 6001, 6, 6001, 1, 1, 1, 0.25), (11, 1, 2001, 6001, 6, 6001, 1, 1, 3, 0.5), "
        "(11, 1, 2001, 6001, 6, 6001, 1, 2, 1, 0.125), (12, 2, 2001, 6003, 6, 6003, 2, 1, 1, 0.5), "
        "(12, 2, 2001, 6003, 6, 6003, 2, 1, 4, 0)");
  }

  void groups(bool urban_rural) {
    run().urban_rural_sum = urban_rural;
    run().source_groups.clear();
    add_group(6, 0, 0);
    if (urban_rural) {
      add_group(6, 0, 1);
      add_group(6, 0, 2);
    }
    for (auto [county, ur] : {std::pair{6001, 1}, std::pair{6003, 2}}) {
      add_group(6, county, 0);
      if (urban_rural) add_group(6, county, ur);
    }
    add_group(0, 0, 0);
    if (urban_rural) {
      add_group(0, 0, 1);
      add_group(0, 0, 2);
    }
  }

  // Records: (person, demo_grp, year, hsect, state, county, urban/rural, source, chemical, value).
  void risks(const std::string& tuples) {
    qt::exec_script(results_.conn(),
                    "insert into noncancer_risk (person_num, demo_grp, year_num, hsect, state_id, "
                    "county_id, urban_rural_id, SourceTypeID, chemical_num, risk_value) values " +
                        tuples + ";\n");
  }

  Call ahq() {
    return call([&] { return run().ahq_pondrel(results_.conn(), metrics_.conn()); });
  }
};

TEST_F(AhqPondrel, PersonRowsAtEachGeographyLevel) {
  groups(false);
  Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating AHQ\n");
  // County, state and national rows; age = the group's age bin less one.
  EXPECT_EQ(rows("select state_id, county_id, urban_rural_id, person_num, hsect, age, gender, "
                 "RaceID from ahq order by person_num, state_id desc, county_id desc"),
            (Rows{{"6", "6001", "0", "11", "6001", "0", "M", "1"},
                  {"6", "0", "0", "11", "6001", "0", "M", "1"},
                  {"0", "0", "0", "11", "6001", "0", "M", "1"},
                  {"6", "6003", "0", "12", "6003", "2", "F", "4"},
                  {"6", "0", "0", "12", "6003", "2", "F", "4"},
                  {"0", "0", "0", "12", "6003", "2", "F", "4"}}));
  // Per source type: all chemicals (values above 0), each chemical, organ 3 (chemicals 1 and 3);
  // chemical 4 has no target organ and adds to no organ sum.
  EXPECT_EQ(rows("select person_num, SourceTypeID, chemical_num, organ_num, risk_value from "
                 "ahq_risk order by person_num, SourceTypeID, chemical_num, organ_num"),
            (Rows{{"11", "1", "0", "0", "0.75"},
                  {"11", "1", "0", "3", "0.75"},
                  {"11", "1", "1", "0", "0.25"},
                  {"11", "1", "3", "0", "0.5"},
                  {"11", "2", "0", "0", "0.125"},
                  {"11", "2", "0", "3", "0.125"},
                  {"11", "2", "1", "0", "0.125"},
                  {"12", "1", "0", "0", "0.5"},
                  {"12", "1", "0", "3", "0.5"},
                  {"12", "1", "1", "0", "0.5"},
                  {"12", "1", "4", "0", "0"}}));
  EXPECT_EQ(rows("select RType, hsect from sectors order by hsect"),
            (Rows{{"NC", "6001"}, {"NC", "6003"}}));
  EXPECT_EQ(rows("select metric_num, genders, races, chemicals, description from metrics"),
            (Rows{{"2", "M,F", "1,4", "71-43-2,107-02-8,18540-29-9",
                   "chronic noncancer HQ per modeled individual resulting from one year of "
                   "inhalation exposure; each race; each gender; each chemical, cumulative all "
                   "chemicals, cumulative target organ/system-specific"}}));

  // With urban_rural_sum, also the three levels of the person's urban/rural class.
  metrics_.conn().query().exec("drop table ahq, ahq_risk");
  metrics_.conn().query().exec("delete from sectors");
  metrics_.conn().query().exec("delete from metrics");
  groups(true);
  c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(rows("select state_id, county_id, urban_rural_id from ahq where person_num = 12 "
                 "order by urban_rural_id, state_id desc, county_id desc"),
            (Rows{{"6", "6003", "0"},
                  {"6", "0", "0"},
                  {"0", "0", "0"},
                  {"6", "6003", "2"},
                  {"6", "0", "2"},
                  {"0", "0", "2"}}));
}

TEST_F(AhqPondrel, SummedGendersAndRacesAreStoredAsBlankAndZero) {
  groups(false);
  const struct {
    const char* genders;
    const char* races;
    Rows county_rows;  // person, gender, RaceID, age at the county level
  } cases[] = {
      {"each", "each", {{"11", "[M]", "1", "0"}, {"12", "[F]", "4", "2"}}},
      {"all", "each", {{"11", "[]", "1", "0"}, {"12", "[]", "4", "2"}}},
      {"each", "all", {{"11", "[M]", "0", "0"}, {"12", "[F]", "0", "2"}}},
      {"all", "all", {{"11", "[]", "0", "0"}, {"12", "[]", "0", "2"}}},
  };
  for (const auto& c : cases) {
    metrics_.conn().query().exec("drop table if exists ahq, ahq_risk");
    metrics_.conn().query().exec("delete from sectors");
    metrics_.conn().query().exec("delete from metrics");
    set_genders(c.genders);
    set_races(c.races, {1, 4});
    const Call r = ahq();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows("select person_num, concat('[', gender, ']'), RaceID, age from ahq where "
                   "county_id <> 0 order by person_num"),
              c.county_rows)
        << c.genders << " " << c.races;
    // genders is a char(4) column, which gives the blank of summed genders back as "".
    EXPECT_EQ(value("select genders from metrics"), std::string(c.genders) == "all" ? "" : "M,F");
    EXPECT_EQ(value("select races from metrics"), std::string(c.races) == "all" ? " " : "1,4");
  }
}

TEST_F(AhqPondrel, PersonMetAgainInALaterYear) {
  groups(false);
  run().year_list = {2001, 2002};
  add_demo_group(3, "M", 1, 2);
  // In 2002 person 11 is in group 3 (same gender and race, age bin 2): its person rows have the
  // keys of 2001 and stay as written then. The two records of one chemical and source type: the
  // last one counts.
  risks("(11, 3, 2002, 6001, 6, 6001, 1, 1, 1, 0.5), (11, 3, 2002, 6001, 6, 6001, 1, 1, 1, 1)");
  const Call c = ahq();
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "Calculating AHQ\n");
  EXPECT_EQ(value("select group_concat(distinct age) from ahq where person_num = 11"), "0");
  EXPECT_EQ(value("select count(*) from ahq where person_num = 11"), "3");
  EXPECT_EQ(rows("select chemical_num, organ_num, risk_value from ahq_risk where person_num = 11 "
                 "and year_num = 2002 order by chemical_num, organ_num"),
            (Rows{{"0", "0", "1"}, {"0", "3", "1"}, {"1", "0", "1"}}));
}

TEST_F(AhqPondrel, ANullRiskValueIsNamed) {
  // A results table that admits NULL: the record is named instead of dropping out of every sum.
  groups(false);
  qt::exec_script(results_.conn(),
                  "alter table noncancer_risk modify risk_value float;\n"
                  "update noncancer_risk set risk_value = null where recnum = 3;\n");
  const Call c = ahq();
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err,
            "Calculating AHQ\n"
            "Error retrieving chemical records; noncancer_risk holds a NULL risk_value in record "
            "recnum = 3 (person = 11, year = 2001, chemical = 1)\n");
  EXPECT_EQ(value("select count(*) from ahq_risk"), "0");
}

TEST_F(AhqPondrel, NoHazardValuesEndTheDriverWithoutFailure) {
  groups(false);
  run().year_list = {1990};
  const Call c = ahq();
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "Calculating AHQ\nNo noncancer results produced for these chemicals. \n");
  // The metrics row is written before the count.
  EXPECT_EQ(value("select count(*) from metrics where metric_num = 2"), "1");
  EXPECT_EQ(value("select count(*) from sectors"), "0");
}

}  // namespace
}  // namespace quav::noncancer_test
