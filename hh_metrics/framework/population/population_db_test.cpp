// Population lookups against the throwaway server: people of a home sector in the Ombrel
// population database (all ages and an age window), the temporary population tables, and the
// people behind the persons of a Pondrel home sector. Expected counts are worked by hand from the
// fixture.
#include <gtest/gtest.h>

#include <functional>

#include "age_bin_people.h"
#include "control_table.h"
#include "db_support.h"
#include "metrics_generator.h"
#include "population_failure.h"
#include "population_fill.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::string kFixtures = HH_METRICS_FIXTURES;

class Populations : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::exec_script_file(population_.conn(), kFixtures + "/ombrel_population.sql");
    qt::exec_script(metrics_.conn(), R"(
      create table ombrel_pop_c (sector int unsigned not null, gender char(1) not null,
        RaceID tinyint not null, population int not null, primary key (sector, gender, RaceID));
      create table ombrel_pop_agebin_c (agebin_num tinyint unsigned not null,
        sector int unsigned not null, gender char(1) not null, RaceID tinyint not null,
        population int not null, primary key (agebin_num, sector, gender, RaceID));
      create table pondrel_people (person int not null, hsect int not null, gender char(1) not null,
        RaceID tinyint not null, agebin tinyint, pop_factor float, primary key (person));
      insert into pondrel_people values (1, 6001, 'M', 1, 0, 0.25), (2, 6001, 'F', 1, 0, 0.15),
        (3, 6003, 'M', 2, 2, 2.5), (4, 6003, 'F', 2, 4, 1.25), (5, 6003, 'F', 1, 4, NULL);
    )");
  }

  // The lookup and what it printed.
  std::pair<int, std::string> window(int a, int b, const std::string& gender, int race, int hsect,
                                     qt::ScratchDb* population = nullptr) {
    qt::ScratchDb& db = population != nullptr ? *population : population_;
    mysqlpp::Query agepop = db.conn().query();
    mysqlpp::Query ages = db.conn().query();
    ::testing::internal::CaptureStderr();
    const int people = run_.agebin_population(a, b, gender, race, hsect, agepop, ages);
    return {people, ::testing::internal::GetCapturedStderr()};
  }

  MetricsGenerator run_{DbCredentials{}};
  qt::ScratchDb population_{"hhm_pop"};
  qt::ScratchDb metrics_{"hhm_popm"};
};

TEST_F(Populations, PeopleInAnAgeWindow) {
  const struct {
    int a, b;
    const char* gender;
    int race, hsect, people;
    const char* why;
  } cases[] = {
      {0, 4, " ", 0, 4001, 8, "half of bin 0-9: 15 x 0.5 = 7.5, rounded up; 10-14 and 70-79 add 0"},
      {50, 69, " ", 0, 4001, 35, "65-74 counts in full (10 + 20), so does 70-79 (5)"},
      {66, 69, " ", 0, 4001, 29, "4/5 of 65-74: 8 + 16; 70-79 in full: 5"},
      {50, 69, "M", 0, 4001, 15, "the men: 10 + 5"},
      {0, 69, " ", 0, 4001, 90, "every bin in full"},
  };
  for (const auto& c : cases) {
    const auto [people, err] = window(c.a, c.b, c.gender, c.race, c.hsect);
    EXPECT_EQ(people, c.people) << c.why;
    EXPECT_EQ(err, "") << c.why;
  }
  // Two rows of 3 x 0.5, each rounded: 2 + 2, not 3. The sector has no one in the other bins.
  const auto [people, err] = window(0, 4, " ", 0, 4002);
  EXPECT_EQ(people, 4);
  EXPECT_EQ(err,
            "No population records found for sector 4002\n"
            "No population records found for sector 4002\n"
            "No population records found for sector 4002\n");
}

TEST_F(Populations, LargeCountInPartOfAnAgeWindowIsNotCutToSinglePrecision) {
  // A float holds whole numbers only up to 2^24: 20000001 would become 20000000. Half of bin 0-9
  // is 10000000.5, which rounds up to 10000001; two rows are rounded one by one.
  qt::exec_script(population_.conn(),
                  "insert into AgePop values (4003, 1, 'M', 1, 20000001), (4003, 1, 'F', 1, 7);");
  const auto [people, err] = window(0, 4, " ", 0, 4003);
  EXPECT_EQ(people, 10000001 + 4);
  // A whole bin counts in full.
  EXPECT_EQ(window(0, 9, " ", 0, 4003).first, 20000001 + 7);
}

TEST_F(Populations, AgeWindowMessages) {
  auto [people, err] = window(50, 69, " ", 2, 4001);
  EXPECT_EQ(people, 20);  // bin 70-79 holds no one of race 2
  EXPECT_EQ(err, "No population records found for sector 4001 and RaceID 2\n");

  std::tie(people, err) = window(50, 69, "F", 2, 4001);
  EXPECT_EQ(people, 20);
  EXPECT_EQ(err,
            "No population records found for sector 4001 and age bin 4 and Gender F and "
            "RaceID 2\n");

  std::tie(people, err) = window(80, 85, " ", 0, 4001);
  EXPECT_EQ(people, -1);
  EXPECT_EQ(err, "No Ages records found for age range 80 - 85\n");
}

// The text of a refused population read, or "" when the lookup returned.
template <typename Lookup>
std::string refusal(Lookup lookup) {
  try {
    lookup();
  } catch (const PopulationReadFailure& e) {
    return e.what();
  }
  return "";
}

// The population fixture with AgePop as a view whose rows of bin 3 cannot be read.
void load_population_with_unreadable_bin3(qt::ScratchDb& db) {
  qt::exec_script_file(db.conn(), kFixtures + "/ombrel_population.sql");
  mysqlpp::Query query = db.conn().query();
  query.exec("rename table AgePop to AgePopData");
  query.exec(
      "create function readable(bin int, n int) returns int deterministic begin if bin = 3 then "
      "signal sqlstate '45000' set message_text = 'bin 3 is unreadable'; end if; return n; end");
  query.exec(
      "create view AgePop as select HSectID, AgeBin, Gender, RaceID, readable(AgeBin, PopCnt) as "
      "PopCnt from AgePopData");
}

TEST_F(Populations, AReadOfOneBinThatTheServerRefusesEndsTheRun) {
  // AgePop as a view whose rows of bin 3 cannot be read: neither the sum of the other bins nor
  // -1 (no one known there) would be true, so the lookup raises the failure with the statement.
  qt::ScratchDb db("hhm_pop");
  load_population_with_unreadable_bin3(db);
  mysqlpp::Query query = db.conn().query();
  mysqlpp::Query agepop = db.conn().query();
  mysqlpp::Query ages = db.conn().query();
  const auto lookup = [&](const std::string& gender) {
    run_.agebin_population(50, 69, gender, 0, 4001, agepop, ages);
  };
  ::testing::internal::CaptureStderr();
  const std::string bin3 = refusal([&] { lookup("F"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the failure carries the message
  EXPECT_EQ(bin3,
            "Error reading population count for sector 4001 and Gender F. bin 3 is unreadable "
            "(the statement: select PopCnt from AgePop where HSectID = 4001 and AgeBin = 3 and "
            "Gender = 'F')");
  // The other tables alike: Ages, and TotPop.
  query.exec("rename table Ages to AgesData");
  EXPECT_EQ(refusal([&] { lookup(" "); }),
            "Error reading AgeBin from Ombrel population database. Table '" + db.name() +
                ".ages' doesn't exist (the statement: select `AgeBin`, `MinAge`, `MaxAge` from "
                "Ages where MaxAge >= 50)");
  query.exec("drop table TotPop");
  mysqlpp::Query totals = db.conn().query();
  EXPECT_EQ(refusal([&] { run_.sector_population(" ", 2, 4001, totals); }),
            "Error reading population count for sector 4001 and RaceID 2. Table '" + db.name() +
                ".totpop' doesn't exist (the statement: select PopCnt from TotPop where HSectID "
                "= 4001 and RaceID = 2)");
}

// The fill reads the people of a sector's five age bins with one statement on AgePop; each bin
// must hold what agebin_population finds for it, with its messages, and a read the server
// refuses must be met and reported by the statement of the bin, as agebin_population meets it.
TEST_F(Populations, AgeBinsOfASectorAsEachWindowAlone) {
  AgeBinSet bins;  // 0-4, 5-9, 10-14, 15-66, 67-69
  const int max_ages[] = {4, 9, 14, 66, 69};
  for (int i = 0, previous = -1; i < AgeBinSet::kBins; previous = max_ages[i++]) {
    bins.set_bin(i, max_ages[i], max_ages[i] - previous);
  }
  const auto fill_bins = [&](qt::ScratchDb& db, const std::string& gender, int race, int hsect) {
    mysqlpp::Query agepop = db.conn().query();
    mysqlpp::Query ages = db.conn().query();
    AgeBinPeople people(run_, bins, agepop, ages);
    std::vector<int> found;
    ::testing::internal::CaptureStderr();
    people.read(gender, race, hsect);
    for (int i = 0; i < AgeBinSet::kBins; ++i) found.push_back(people.of_bin(i));
    return std::make_pair(found, ::testing::internal::GetCapturedStderr());
  };
  const auto window_by_window = [&](const std::string& gender, int race, int hsect) {
    std::string err;
    for (int i = 0; i < AgeBinSet::kBins; ++i) {
      err += window(bins.bin(i).min_age(), bins.bin(i).max_age(), gender, race, hsect).second;
    }
    return err;
  };
  const struct {
    const char* gender;
    int race, hsect;
    std::vector<int> people;
    const char* why;
  } cases[] = {
      {" ", 0, 4001, {8, 8, 40, 12, 23},
       "half of 0-9 twice (7.5 up to 8), 10-14 whole, 2/5 of 65-74 (4 + 8), 3/5 of it (6 + 12) "
       "and 70-79 whole (5)"},
      {" ", 0, 4002, {4, 4, 0, 0, 0}, "two rows of 3 x 0.5, each rounded up; no one elsewhere"},
      {"M", 1, 4001, {8, 8, 0, 4, 11}, "the men of race 1: 15, none of 10-14, 10 and 5"},
  };
  for (const auto& c : cases) {
    const auto [people, err] = fill_bins(population_, c.gender, c.race, c.hsect);
    EXPECT_EQ(people, c.people) << c.why;
    EXPECT_EQ(err, window_by_window(c.gender, c.race, c.hsect)) << c.why;
  }

  // AgePop's rows of bin 3 cannot be read: bin 0 already meets them, as its window alone does.
  qt::ScratchDb db("hhm_pop");
  load_population_with_unreadable_bin3(db);
  mysqlpp::Query agepop = db.conn().query();
  mysqlpp::Query ages = db.conn().query();
  AgeBinPeople people(run_, bins, agepop, ages);
  people.read("F", 0, 4001);
  EXPECT_EQ(refusal([&] { people.of_bin(0); }),
            "Error reading population count for sector 4001 and Gender F. bin 3 is unreadable "
            "(the statement: select PopCnt from AgePop where HSectID = 4001 and AgeBin = 3 and "
            "Gender = 'F')");
}

TEST_F(Populations, PeopleOfASector) {
  mysqlpp::Query query = population_.conn().query();
  const struct {
    const char* gender;
    int race, hsect, people;
    const char* message;
  } cases[] = {
      {" ", 0, 4001, 250, ""},
      {"F", 0, 4001, 150, ""},
      {" ", 2, 4001, 30, ""},
      {"F", 1, 4001, 120, ""},
      {"M", 2, 4001, -1, "No population records found for sector 4001 and Gender M and RaceID 2\n"},
      {" ", 0, 4009, -1, "No population records found for sector 4009\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_.sector_population(c.gender, c.race, c.hsect, query), c.people);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
  }
}

TEST_F(Populations, StoredPopulationsRoundTrip) {
  mysqlpp::Query query = metrics_.conn().query();
  EXPECT_EQ(run_.write_population("_c", " ", 0, 4001, 250, query), 0);
  EXPECT_EQ(run_.write_population("_c", "F", 2, 4001, 30, query), 0);
  EXPECT_EQ(run_.write_agebin_population("_c", 3, "F", 2, 4001, 77, query), 0);
  EXPECT_EQ(run_.stored_population("_c", " ", 0, 4001, query), 250);
  EXPECT_EQ(run_.stored_population("_c", "F", 2, 4001, query), 30);
  EXPECT_EQ(run_.stored_agebin_population("_c", 3, "F", 2, 4001, query), 77);
  EXPECT_EQ(qt::query_value(metrics_.conn(),
                            "select concat('[', gender, ']', RaceID) from "
                            "ombrel_pop_c where population = 250"),
            "[]0");  // totals are kept under gender " " and RaceID 0

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_.stored_agebin_population("_c", 2, "F", 2, 4001, query), -1);
  EXPECT_EQ(run_.stored_population("_c", "M", 0, 4001, query), -1);
  EXPECT_EQ(run_.write_population("_c", "F", 2, 4001, 31, query), 1);
  EXPECT_EQ(run_.stored_population("_nc", " ", 0, 4001, query), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.substr(0, err.find("Duplicate")),
            "Failed to find population data in stored temporary table. \n"
            "Error saving to temporary population table. ");
  EXPECT_NE(err.find("Error reading population data from stored temporary table. Table"),
            std::string::npos)
      << err;
}

TEST_F(Populations, PondrelPopulationOfASector) {
  mysqlpp::Query query = metrics_.conn().query();
  const struct {
    int hsect;
    const char* gender;
    int race, people;
  } cases[] = {
      {6001, " ", 0, 0},   // 0.25 + 0.15 = 0.4, above 0, rounded to 0
      {6003, " ", 0, 4},   // 2.5 + 1.25 (and a person without a weight) = 3.75
      {6003, "F", 0, 1},   // 1.25
      {6003, " ", 2, 4},   // 3.75
      {6003, "F", 2, 1},   // 1.25
      {6003, "M", 1, -1},  // no one
      {6009, " ", 0, -1},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    EXPECT_EQ(run_.pondrel_population(c.hsect, c.gender, c.race, query), c.people)
        << c.hsect << c.gender << c.race;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  qt::query_rows(metrics_.conn(), "drop table pondrel_people");
  EXPECT_EQ(refusal([&] { run_.pondrel_population(6003, "F", 2, query); }),
            "Error retrieving population data for sector 6003, gender F, RaceID 2; Table '" +
                metrics_.name() +
                ".pondrel_people' doesn't exist (the statement: select pop_factor from "
                "pondrel_people where hsect = 6003 and gender = 'F' and RaceID = 2)");
}

// The Ombrel population database is opened with the tables the run's switches make it read: the
// totals per sector for the metrics of a lifetime and the incidence, the age bins for the
// less-than-lifetime forms.
TEST(PopulationDatabase, IsRefusedWithoutTheTablesTheRunReads) {
  DbCredentials credentials;
  ASSERT_EQ(credentials_from_env(credentials), 0);
  qt::ScratchDb results("hhm_popr");
  qt::ScratchDb population("hhm_popd");
  qt::exec_script(results.conn(),
                  "create table control (control_info varchar(40) not null, control_value "
                  "varchar(190), primary key (control_info));");
  insert_control_row(results.conn(), "ombrel pop database", population.name());
  const std::string no_table = "The database " + population.name() + " holds no table ";
  const struct {
    const char* population_sql;  // added to the database before the case
    std::function<void(MetricsGenerator&)> switches;
    std::string refusal;  // what follows "Failure to open ..."; empty when opened
  } cases[] = {
      // No table at all: only a run that reads none of them opens it.
      {"", [](MetricsGenerator& g) { g.calc_hbf = true; }, ""},
      {"", [](MetricsGenerator& g) { g.calc_sci = true; }, no_table + "TotPop."},
      {"", [](MetricsGenerator& g) { g.calc_phd = g.calc_hq_l = true; }, no_table + "TotPop."},
      // The totals without their count.
      {"create table TotPop (HSectID int, Gender char(1), RaceID int)",
       [](MetricsGenerator& g) { g.calc_rbf = g.calc_lcr = true; },
       "The table TotPop of " + population.name() + " holds no column PopCnt."},
      {"alter table TotPop add PopCnt int", [](MetricsGenerator& g) { g.calc_sci = true; }, ""},
      {"", [](MetricsGenerator& g) { g.calc_prd = g.calc_lcr_lt = true; },
       no_table + "Ages."},
      {"create table Ages (AgeBin int, MinAge int, MaxAge int)",
       [](MetricsGenerator& g) { g.calc_hbf = g.calc_hq_lt = true; },
       no_table + "AgePop."},
      {"create table AgePop (HSectID int, AgeBin int, Gender char(1), RaceID int, PopCnt int)",
       [](MetricsGenerator& g) { g.calc_rbf = g.calc_lcr_lt = g.calc_sci = true; }, ""},
  };
  for (const auto& c : cases) {
    if (*c.population_sql != '\0') {
      qt::exec_script(population.conn(), std::string(c.population_sql) + ";");
    }
    MetricsGenerator run(credentials);
    c.switches(run);
    mysqlpp::Connection conn(true);
    ::testing::internal::CaptureStderr();
    const int status = open_population_database(run, results.conn(), conn);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.refusal.empty()) {
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(err, "");
      EXPECT_TRUE(conn.connected());
    } else {
      EXPECT_EQ(status, 1) << c.refusal;
      EXPECT_EQ(err.rfind("Failure to open Ombrel population database. ", 0), 0u) << err;
      EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace quav
