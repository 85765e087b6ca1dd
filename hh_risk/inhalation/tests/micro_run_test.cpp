// The inhalation run of hh_risk end to end: small Ombrel and Pondrel studies in scratch databases,
// run as a user runs the program, with the risk values checked against hand calculation.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "db_support.h"
#include "run_lock.h"
#include "text_checks.h"
#include "wait_until.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using qt::contains;
using qt::occurrences;
using Rows = std::vector<std::vector<std::string>>;

const std::string kExe = HH_RISK_EXE;
const std::string kFixtures = HH_RISK_FIXTURES;

// Holds a run at its first exposure record, once it has made its risk inhalation database: the
// record's RunID waits for the server lock `lock`, which the test takes first.
std::string persons_held_by(const std::string& lock) {
  return "rename table persons to persons_data;\n"
         "create view persons as select recnum, case when recnum = 1 and get_lock('" + lock +
         "', 60) = 1 and release_lock('" + lock + "') = 1 then RunID else RunID end as RunID, "
         "person, chemical_num, hsect, state_id, county_id, urban_rural_id, SourceTypeID, "
         "risk_timestep, AvgExp, demo_grp from persons_data;";
}

// The Pondrel study's changes under which record 2 has a cancer and a hazard row and records 1, 4
// and 6 a hazard row (record 5's chemical has none), held at its first record by `lock`.
std::string pondrel_held_by(const std::string& lock) {
  return "update chemicals set chemical_num = 1, CAS = '71-43-2' where chemical_num = 3;\n"
         "update persons set chemical_num = 1 where recnum = 2;\n" +
         persons_held_by(lock);
}

// One study: input inhalation and chemical properties databases loaded from fixtures, and the name
// of the risk inhalation database that the run creates.
class MicroStudy : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script_file(chem_.conn(), kFixtures + "/micro_chemprops.sql");
  }
  // Empties the input database, for a test that loads it once per case.
  void clear_input() { clear(micro_); }
  static void clear(qt::ScratchDb& db) {
    for (const auto& row : qt::query_rows(db.conn(), "show full tables")) {
      const char* drop = row.at(1) == "VIEW" ? "drop view `" : "drop table `";
      qt::exec_script(db.conn(), drop + row.at(0) + "`");
    }
  }

  void load(const std::string& fixture, const std::string& extra = "") {
    qt::exec_script_file(micro_.conn(), kFixtures + "/" + fixture);
    if (!extra.empty()) qt::exec_script(micro_.conn(), extra);
  }

  // Takes `lock` on `holder`, a session of its own, so that a run that asks for it waits there.
  bool hold(mysqlpp::Connection& holder, const std::string& lock) {
    qt::connect(holder);
    return qt::query_value(holder, "select get_lock('" + lock + "', 0)") == "1";
  }

  // Whether a session on the input database is in `state`, as the server's process list says.
  bool waiting(const std::string& state) {
    return qt::query_value(admin_, "select count(*) from information_schema.processlist where db "
                                   "= '" + micro_.name() + "' and state = '" + state + "'") != "0";
  }

  // Lets the run held at `lock` go on: it ends with 0, its run complete in the risk database.
  void release_and_expect_complete(mysqlpp::Connection& holder, const std::string& lock,
                                   qt::BackgroundProgram& run) {
    qt::query_value(holder, "select release_lock('" + lock + "')");
    const auto r = run.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    qt::connect(risk_, risk_name_);
    EXPECT_EQ(value("select count(*) from times where endtime is not null"), "1");
    EXPECT_NE(value("select count(*) from cancer_risk"), "0");
  }

  // The control file of a run of `model` (none when empty) into risk inhalation database `risk`.
  std::string control_text(const std::string& model, const std::string& risk) const {
    return "overwrite output database=true\ninhalation=true\nmicro database=" + micro_.name() +
           "\nrisk database micro=" + risk + "\nchemical properties database=" + chem_.name() +
           (model.empty() ? "" : "\nmicro model=" + model) + "\n";
  }

  qt::ProgramRun run(const std::string& model, const qt::EnvChanges& env = {}) {
    dir_.write("control.txt", control_text(model, risk_name_));
    auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", env);
    qt::connect(risk_, risk_name_);
    return r;
  }

  // An option-file folder whose client refuses local infile, so that the run writes its risk rows
  // with insert statements.
  std::string no_infile_home() {
    const std::string home = (dir_.work() / "no_infile").string();
    std::filesystem::create_directory(home);
    qt::write_file(home + "/my.cnf",
                   qt::read_file(std::string(std::getenv("MYSQL_HOME")) + "/my.cnf") +
                       "\nlocal-infile=0\n");
    return home;
  }

  Rows risk(const std::string& sql) { return qt::query_rows(risk_, sql); }
  std::string value(const std::string& sql) { return qt::query_value(risk_, sql); }
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : risk(sql)) out.push_back(row.at(0));
    return out;
  }

  // Indexes of a risk table, as "name:column,column".
  std::vector<std::string> indexes(const std::string& table) {
    return column("select concat(index_name, ':', group_concat(column_name order by seq_in_index)) "
                  "from information_schema.statistics where table_schema = database() and "
                  "table_name = '" + table + "' and index_name <> 'PRIMARY' group by index_name "
                  "order by index_name");
  }

  // The rows of a risk table in recnum order must follow the order of their exposure records.
  void expect_record_order(const std::string& table) {
    EXPECT_EQ(value("select count(*) from " + table + " a join " + table +
                    " b on a.recnum < b.recnum and a.p_recnum >= b.p_recnum"),
              "0")
        << table;
  }

  mysqlpp::Connection admin_{true};
  mysqlpp::Connection risk_{true};
  qt::ScratchDir dir_;
  qt::ScratchDb micro_{"hh_mi"};
  qt::ScratchDb chem_{"hh_mc"};
  std::string risk_name_ = qt::unique_db_name("hh_mr");
  qt::DropOnExit drop_{{risk_name_}};
};

// Risk values as the table stores them: the float nearest the six-digit text that the run writes.
void expect_values(const std::vector<std::string>& stored, const std::vector<float>& expected,
                   const std::string& what) {
  ASSERT_EQ(stored.size(), expected.size()) << what;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_FLOAT_EQ(std::strtof(stored[i].c_str(), nullptr), expected[i]) << what << " row " << i;
  }
}

TEST_F(MicroStudy, OmbrelRunWritesOneRowPerRecordAndValue) {
  load("micro_ombrel.sql");
  const auto r = run("ombrel");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* message :
       {"Too many chemicals.\n", "Error selecting health benchmark for CAS = 999-99-9\n"}) {
    EXPECT_TRUE(contains(r.err, message)) << r.err;
  }
  EXPECT_FALSE(contains(r.err, "microenvironment concentration record")) << r.err;

  // per_results: person 103's home sector is missing, so only the seven records of 101 and 102.
  EXPECT_EQ(qt::query_rows(micro_.conn(),
                           "select RunID, person, hsect, gender, RaceID, count(*) from per_results "
                           "group by RunID, person, hsect, gender, RaceID order by person"),
            (Rows{{"7", "101", "1001", "M", "1", "3"}, {"7", "102", "1002", "F", "2", "4"}}));
  EXPECT_EQ(qt::query_value(micro_.conn(), "select concat(min(recnum), '-', max(recnum)) from "
                                           "per_results"),
            "1-7");

  // The rows, with each p_recnum pointing at its own per_results record.
  const std::string join = " from cancer_risk c join `" + micro_.name() +
                           "`.per_results p on p.recnum = c.p_recnum and p.person = c.person_num "
                           "and p.risk_timestep = c.year_num and p.hsect = c.hsect and "
                           "p.chemical_num = c.chemical_num and p.RunID = c.run_id and "
                           "p.SourceTypeID <=> c.SourceTypeID and p.FacilityID <=> c.FacilityID "
                           "and p.StudyAreaID <=> c.StudyAreaID";
  const std::string order = " order by c.person_num, c.chemical_num, c.year_num desc";
  const std::string cols =
      "select c.run_id, c.person_num, c.year_num, c.hsect, c.StudyAreaID, c.FacilityID, "
      "c.SourceTypeID, c.chemical_num";
  EXPECT_EQ(risk(cols + join + order),
            (Rows{{"7", "101", "1", "1001", "1", "10", "1", "1"},
                  {"7", "102", "2", "1002", "1", "11", "2", "1"},
                  {"7", "102", "1", "1002", "1", "11", "2", "1"},
                  {"7", "102", "2", "1002", "NULL", "NULL", "NULL", "4"},
                  {"7", "102", "1", "1002", "1", "11", "2", "4"}}));
  // URF x AvgExp / 70: 2.5e-6 x 1.0, 2.5e-6 x 4.0, 2.5e-6 x -2.0, 2.2e-6 x 0.5, 2.2e-6 x 0.
  expect_values(column("select c.risk_value" + join + order),
                {3.57143e-08f, 1.42857e-07f, -7.14286e-08f, 1.57143e-08f, 0.0f}, "cancer");

  const std::string hq_join = std::string(join).replace(join.find("cancer_risk"), 11,
                                                        "noncancer_risk");
  EXPECT_EQ(risk(cols + hq_join + order),
            (Rows{{"7", "101", "1", "1001", "1", "10", "1", "1"},
                  {"7", "101", "1", "1001", "1", "10", "2", "2"},
                  {"7", "102", "2", "1002", "1", "11", "2", "1"},
                  {"7", "102", "1", "1002", "1", "11", "2", "1"}}));
  // AvgExp / RfC x 0.001: 1.0 / 0.02, 4.0 / 2.0, 4.0 / 0.02, -2.0 / 0.02.
  expect_values(column("select c.risk_value" + hq_join + order), {0.05f, 0.002f, 0.2f, -0.1f},
                "hazard");
  EXPECT_EQ(value("select count(*) from cancer_risk"), "5");
  EXPECT_EQ(value("select count(*) from noncancer_risk"), "4");
  expect_record_order("cancer_risk");
  expect_record_order("noncancer_risk");

  EXPECT_EQ(column("select column_name from information_schema.columns where table_schema = "
                   "database() and table_name = 'cancer_risk' order by ordinal_position"),
            (std::vector<std::string>{"recnum", "p_recnum", "run_id", "person_num", "year_num",
                                      "hsect", "StudyAreaID", "FacilityID", "SourceTypeID",
                                      "chemical_num", "risk_value"}));
  for (const char* table : {"cancer_risk", "noncancer_risk"}) {
    EXPECT_EQ(indexes(table),
              (std::vector<std::string>{
                  "geo:year_num,StudyAreaID,FacilityID,SourceTypeID,person_num",
                                        "person:person_num,year_num"}))
        << table;
  }

  // Chemicals 3 (no benchmark) and 5 (no record) are purged; 200 never had a row.
  EXPECT_EQ(risk("select chemical_num, CAS, ChemName from chemicals order by chemical_num"),
            (Rows{{"1", "71-43-2", "Benzene"},
                  {"2", "50-00-0", "Formaldehyde"},
                  {"4", "75-07-0", "Acetaldehyde"}}));
  EXPECT_EQ(column("select chemical_num from temp order by chemical_num"),
            (std::vector<std::string>{"1", "2", "4"}));
  EXPECT_EQ(value("select control_value from control where control_info = 'model name'"),
            "ombrel");
  EXPECT_EQ(risk("select Output, Units from OutputUnits order by Output"),
            (Rows{{"cancer_risk", "CR per year exposure"},
                  {"noncancer_risk", "chronic HQ per yr exposure"}}));
  EXPECT_EQ(value("select count(*) from times where endtime is not null"), "1");

  // Reference tables, texts escaped and NULLs kept.
  EXPECT_EQ(risk("select RaceID, RaceDesc, ShortDesc from Races order by RaceID"),
            (Rows{{"1", "White", "W"}, {"2", "NULL", "B"}}));
  EXPECT_EQ(risk("select hsect, sectorName from sectors order by hsect"),
            (Rows{{"1001", "North"}, {"1002", "South's end"}}));
  EXPECT_EQ(risk("select SourceTypeID, SourceTypeName from SourceTypes order by SourceTypeID"),
            (Rows{{"1", "Major"}, {"2", "Area"}}));
  EXPECT_EQ(risk("select FacilityID, FacilityName, LocationDescription, Latitude, Longitude, "
                 "StudyAreaID from Facilities order by FacilityID"),
            (Rows{{"10", "Plant A", "Main street", "38.5", "-121.25", "1"},
                  {"11", "O'Brien Works", "NULL", "NULL", "NULL", "NULL"}}));
  EXPECT_EQ(risk("select StudyAreaID, StudyAreaName, LocationDescription from StudyAreas"),
            (Rows{{"1", "Delta", "River delta"}}));

  // A second run rebuilds per_results from scratch and the risk database anew.
  const auto again = run("ombrel");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(qt::query_value(micro_.conn(), "select concat(min(recnum), '-', max(recnum)) from "
                                           "per_results"),
            "1-7");
  EXPECT_EQ(value("select count(*) from cancer_risk"), "5");
  EXPECT_EQ(column("select chemical_num from temp order by chemical_num"),
            (std::vector<std::string>{"1", "2", "4"}));
}

// The records that per_results leaves out (no person, or a home sector number missing from
// sectors) keep out of the risk tables, and the run ends with one warning that counts them by
// reason and names the persons when there are few. The fixture's person 103 lives in sector 9.
TEST_F(MicroStudy, AColumnOfTheJoinThatTwoTablesHoldIsReadFromItsOwnTable) {
  // results also holds an age and a gender: the join takes each column from the table that
  // README.md gives it, the person's age and gender from persons (101: 30, M; 102: 40, F).
  load("micro_ombrel.sql", "alter table results add age smallint default 99, add gender char(1) "
                           "default 'X';");
  const auto r = run("ombrel");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qt::query_rows(micro_.conn(), "select distinct person, age, gender from per_results "
                                          "order by person"),
            (Rows{{"101", "30", "M"}, {"102", "40", "F"}}));
}

TEST_F(MicroStudy, ExposureRecordsLeftOutOfPerResultsAreCountedInTheLastLine) {
  const char* const head =
      "exposure records in results are left out of per_results and get no risk rows: ";
  const struct {
    std::string added;  // statements after the fixture
    std::string warning;
  } cases[] = {
      // Persons 104 (twice) and NULL are in no persons row; 105 is listed twice in persons, both
      // times in sector 9. 3 + 1 + 2 = 6 records of 8 + 3 + 2 = 13.
      {"alter table persons drop primary key;\n"
       "insert into persons values (7, 105, 9, 20, 'F', 1), (7, 105, 9, 20, 'F', 1);\n"
       "insert into results (personID, StudyAreaID, FacilityID, SourceTypeID, chemical_num, "
       "risk_timestep, AvgExp) values (104, 1, 10, 1, 1, 1, 1.0), (104, 1, 10, 1, 2, 1, 1.0), "
       "(NULL, 1, 10, 1, 1, 1, 1.0), (105, 1, 10, 1, 1, 1, 1.0), (105, 1, 10, 1, 1, 2, 1.0)",
       std::string("Warning: 6 of 13 ") + head +
           "3 whose person is not in persons (persons NULL, 104) and 3 whose person's home "
           "sector is not in sectors (persons 103, 105).\n"},
      // Eleven persons without a persons row: counted, not named.
      {"insert into results (personID, StudyAreaID, FacilityID, SourceTypeID, chemical_num, "
       "risk_timestep, AvgExp) select 200 + seq, 1, 10, 1, 1, 1, 1.0 from seq_1_to_11",
       std::string("Warning: 12 of 19 ") + head +
           "11 whose person is not in persons (11 persons) and 1 whose person's home sector is "
           "not in sectors (person 103).\n"},
  };
  for (const auto& c : cases) {
    clear_input();
    load("micro_ombrel.sql", c.added);
    const auto r = run("ombrel");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.err.size(), c.warning.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - c.warning.size()), c.warning) << r.err;
    EXPECT_EQ(occurrences(r.err, "Warning: "), 1u) << r.err;
    // The rows are those of the persons with a home sector, 101 and 102, as before.
    EXPECT_EQ(column("select distinct person_num from cancer_risk union select distinct "
                     "person_num from noncancer_risk order by 1"),
              (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(value("select count(*) from times where endtime is not null"), "1");
  }
  // Every record with its person and sector: no warning.
  clear_input();
  load("micro_ombrel.sql", "update persons set hsect = 1 where personID = 103");
  const auto r = run("ombrel");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.err, "Warning")) << r.err;
}

TEST_F(MicroStudy, PondrelRunReportsGapsAndUnknownChemicals) {
  load("micro_pondrel.sql");
  const auto r = run("pondrel");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* message : {"No races found in input inhalation database. \n",
                              "Too many chemicals.\n",
                              "Error selecting health benchmark for CAS = 999-99-9\n",
                              "Error reading microenvironment concentration record # 3\n",
                              "Chemical number 200 of record # 5 has no entry (0 to 199); its "
                              "records get no risk rows.\n"}) {
    EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
  }
  EXPECT_FALSE(contains(r.err, "record # 2")) << r.err;

  // Chemical 2 has only a reference concentration of 2.0: AvgExp / 2.0 x 0.001 for records 1, 4, 6.
  EXPECT_EQ(value("select count(*) from cancer_risk"), "0");
  EXPECT_EQ(risk("select p_recnum, run_id, person_num, demo_grp, year_num, hsect, state_id, "
                 "county_id, urban_rural_id, SourceTypeID, chemical_num from noncancer_risk "
                 "order by recnum"),
            (Rows{{"1", "3", "11", "1", "1", "6001", "6", "6001", "1", "1", "2"},
                  {"4", "3", "11", "2", "2", "6001", "6", "6001", "1", "NULL", "2"},
                  {"6", "3", "12", "3", "2", "6003", "6", "6003", "2", "2", "2"}}));
  expect_values(column("select risk_value from noncancer_risk order by recnum"),
                {0.002f, 0.00015f, 0.0005f}, "hazard");
  EXPECT_EQ(column("select column_name from information_schema.columns where table_schema = "
                   "database() and table_name = 'noncancer_risk' order by ordinal_position"),
            (std::vector<std::string>{"recnum", "p_recnum", "run_id", "person_num", "demo_grp",
                                      "year_num", "hsect", "state_id", "county_id",
                                      "urban_rural_id", "SourceTypeID", "chemical_num",
                                      "risk_value"}));
  for (const char* table : {"cancer_risk", "noncancer_risk"}) {
    EXPECT_EQ(indexes(table),
              (std::vector<std::string>{"geo:year_num,state_id,county_id,demo_grp,person_num",
                                        "person:year_num,person_num,SourceTypeID"}))
        << table;
  }
  // Only the hazard units; every chemical without a hazard row is purged.
  EXPECT_EQ(risk("select Output, Units from OutputUnits"),
            (Rows{{"noncancer_risk", "chronic HQ per yr exposure"}}));
  EXPECT_EQ(column("select chemical_num from chemicals"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(value("select control_value from control where control_info = 'model name'"),
            "pondrel");
  EXPECT_EQ(value("select count(*) from Races"), "0");
  EXPECT_EQ(risk("select * from demo_grp order by demo_grp"),
            (Rows{{"1", "M", "1", "0"}, {"2", "F", "1", "0"}, {"3", "M", "2", "4"}}));
  EXPECT_EQ(risk("select hsect, sectorName from sectors order by hsect"),
            (Rows{{"6001", "Alameda 4001"}, {"6003", "Alpine 0100"}}));
  EXPECT_EQ(risk("select * from counties order by county_id"),
            (Rows{{"6001", "Alameda", "6", "1"}, {"6003", "Alpine", "6", "2"}}));
  EXPECT_EQ(risk("select * from states"), (Rows{{"6", "California"}}));
  EXPECT_EQ(risk("select * from SourceTypes order by SourceTypeID"),
            (Rows{{"1", "Point"}, {"2", "Mobile"}}));
}

TEST_F(MicroStudy, ANullToxicityValueMeansTheChemicalHasNone) {
  // Benzene (chemical 1 here) for record 1, AvgExp 4.0: cancer 2.5e-6 x 4.0 / 70 = 1.42857e-07,
  // hazard 4.0 / 0.02 x 0.001 = 0.2. Records 4 and 6 are chemical 2, hazard only: 0.3 / 2.0 x 0.001
  // and 1.0 / 2.0 x 0.001.
  struct Case {
    const char* urf;
    const char* rfc;
    Rows cancer;     // p_recnum of the cancer rows
    Rows noncancer;  // p_recnum of the hazard rows
    std::vector<float> hazard_values;
    std::vector<std::string> chemicals;  // left after the purge
  };
  const Case cases[] = {
      {"NULL", "0.02", {}, {{"1"}, {"4"}, {"6"}}, {0.2f, 0.00015f, 0.0005f}, {"1", "2"}},
      {"2.5e-6", "NULL", {{"1"}}, {{"4"}, {"6"}}, {0.00015f, 0.0005f}, {"1", "2"}},
      {"NULL", "NULL", {}, {{"4"}, {"6"}}, {0.00015f, 0.0005f}, {"2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.urf) + ", " + c.rfc);
    clear_input();
    load("micro_pondrel.sql",
         "update chemicals set chemical_num = 1, CAS = '71-43-2' where chemical_num = 3;\n"
         "update persons set chemical_num = 1 where recnum = 1;");
    qt::exec_script(chem_.conn(), std::string("update HHBenchmark set ChemURF = ") + c.urf +
                                      ", ChemRFC = " + c.rfc + " where CAS = '71-43-2';");
    const auto r = run("pondrel");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(risk("select p_recnum from cancer_risk order by recnum"), c.cancer);
    if (!c.cancer.empty()) {
      expect_values(column("select risk_value from cancer_risk"), {1.42857e-07f}, "cancer");
    }
    EXPECT_EQ(risk("select p_recnum from noncancer_risk order by recnum"), c.noncancer);
    expect_values(column("select risk_value from noncancer_risk order by recnum"), c.hazard_values,
                  "hazard");
    EXPECT_EQ(column("select chemical_num from chemicals order by chemical_num"), c.chemicals);
    EXPECT_EQ(value("select ChemName from chemicals where chemical_num = 2"), "Formaldehyde");
  }
}

TEST_F(MicroStudy, AConnectionLostWhileWritingIsReportedOnceForTheStatementThatMetIt) {
  // The run is held at its first record, whose RunID waits for a lock the test holds, while the
  // test takes recnum 1 of cancer_risk in a transaction of its own: the cancer row of record 2,
  // which comes after the hazard row of record 1. The run's write of that row then waits, and the
  // test kills the connection that waits, as a server going away would. Both
  // ways of writing meet it: loading (the default) and insert statements, which the run uses when
  // the client's option file refuses local infile.
  const std::string lock = risk_name_;
  const std::string no_infile = no_infile_home();
  for (const bool statements : {false, true}) {
    SCOPED_TRACE(statements ? "insert statements" : "loads");
    clear_input();
    load("micro_pondrel.sql", pondrel_held_by(lock));
    qt::exec_script(admin_, "drop database if exists `" + risk_name_ + "`;");
    mysqlpp::Connection holder(true), blocker(true);
    qt::connect(blocker);
    ASSERT_TRUE(hold(holder, lock));
    dir_.write("control.txt", control_text("pondrel", risk_name_));
    qt::EnvChanges env;
    if (statements) env.push_back({"MYSQL_HOME", no_infile});
    qt::BackgroundProgram program(kExe, {"control.txt"}, dir_.work().string(), "", env);

    ASSERT_TRUE(qt::wait_until([&] {
      return qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                     "table_schema = '" + risk_name_ +
                                         "' and table_name = 'cancer_risk'") == "1";
    }));
    qt::exec_script(blocker, "start transaction;\ninsert into `" + risk_name_ +
                                 "`.cancer_risk values (1, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 0, "
                                 "0);");
    qt::query_value(holder, "select release_lock('" + lock + "')");
    // The statement that writes cancer_risk, whichever way it is written, waits behind the row
    // (a load the client refuses passes in an instant).
    Rows waiting;
    ASSERT_TRUE(qt::wait_until([&] {
      waiting = qt::query_rows(admin_, "select id from information_schema.processlist where db = "
                                       "'" + risk_name_ + "' and time_ms > 200 and (info like "
                                       "'load data%cancer_risk%' or info like '%insert into "
                                       "cancer_risk%')");
      return !waiting.empty();
    }));
    qt::exec_script(admin_, "kill connection " + waiting.at(0).at(0) + ";");
    qt::exec_script(blocker, "rollback;");
    const auto r = program.wait();

    EXPECT_EQ(r.status, 1);
    const std::string head = "Error writing to output microenvironment database for cancer_risk. ";
    ASSERT_TRUE(contains(r.err, head)) << r.err;
    EXPECT_EQ(occurrences(r.err, "Error writing"), 1u) << r.err;
    EXPECT_FALSE(contains(r.err, "noncancer_risk")) << r.err;
    // One error text follows the statement's message: the connection's loss, told once.
    std::size_t texts = 0;
    for (const char* text : {"Lost connection to server during query", "Server has gone away",
                             "server has gone away", "Connection was killed"}) {
      texts += occurrences(r.err, text);
    }
    EXPECT_EQ(texts, 1u) << r.err;
    qt::connect(risk_, risk_name_);
    EXPECT_EQ(value("select count(*) from times where endtime is null"), "1");
  }
}

TEST_F(MicroStudy, AStatementThatWaitsTooLongForALockIsNamed) {
  // Another session holds a table of the input database; the check of the run's inputs waits a
  // second for it, before anything is replaced, and names its statement.
  load("micro_ombrel.sql");
  ASSERT_EQ(run("ombrel").status, 0);
  const auto before = qt::table_checksums(admin_, risk_name_);
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 1);
  const std::string waited =
      "Lock wait timeout exceeded; try restarting transaction (the statement that waited: ";
  // The check reads every column the run reads there.
  const struct {
    const char* table;
    const char* columns;
    std::string message;  // the step's own words, before the server's text
  } cases[] = {
      {"chemicals", "`chemical_num`, `CAS`",
       "Error selecting chemical list from inhalation database. "},
      {"sectors", "`hsectID`, `sectorname`, `sector_num`",
       "Error merging persons, results into per_results table in input database. "},
  };
  mysqlpp::Connection holder(true);
  qt::connect(holder, micro_.name());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    qt::query_rows(holder, std::string("lock tables ") + c.table + " write");
    const auto r = run("ombrel", env);
    qt::query_rows(holder, "unlock tables");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message + waited + "select /* read check */ " + c.columns +
                                    " from `" + micro_.name() + "`.`" + c.table +
                                    "` limit 0)\nThe risk inhalation database " +
                                    risk_name_ + " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, risk_name_), before);
  }
}

TEST_F(MicroStudy, ADeadlockWhileWritingEndsTheRunWithoutTheRowsItTookBack) {
  // Written by insert statements (the client's option file refuses local infile), the stretch's
  // cancer row goes in first; its first hazard row waits for recnum 1 of noncancer_risk, which
  // another session, that has written more, holds uncommitted. That session then asks for cancer
  // row 1, and the server takes the run's transaction back. Sent again, the hazard rows would be
  // written without the cancer rows, and the run would end as if it had written everything.
  const std::string lock = risk_name_;
  const std::string no_infile = no_infile_home();
  load("micro_pondrel.sql", pondrel_held_by(lock));
  mysqlpp::Connection holder(true);
  ASSERT_TRUE(hold(holder, lock));
  dir_.write("control.txt", control_text("pondrel", risk_name_));
  qt::BackgroundProgram program(kExe, {"control.txt"}, dir_.work().string(), "",
                                {{"MYSQL_HOME", no_infile}});
  ASSERT_TRUE(qt::wait_until([&] {
    return qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                   "table_schema = '" + risk_name_ +
                                       "' and table_name = 'noncancer_risk'") == "1";
  }));
  qt::DeadlockMaker other(micro_.name());
  other.hold("insert into `" + risk_name_ +
             "`.noncancer_risk values (1, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 0, 0)");
  qt::query_value(holder, "select release_lock('" + lock + "')");
  EXPECT_TRUE(other.close(risk_name_, "select recnum from `" + risk_name_ +
                                          "`.cancer_risk where recnum = 1 for update"));
  other.rollback();
  const auto r = program.wait();

  EXPECT_EQ(r.status, 1);
  const std::string message =
      "Error writing to output microenvironment database for noncancer_risk. Deadlock found when "
      "trying to get lock; try restarting transaction (the statement that waited: insert into "
      "noncancer_risk (recnum, p_recnum, ";
  EXPECT_TRUE(contains(r.err, message)) << r.err;
  EXPECT_TRUE(contains(r.err, " ... (4 rows))\n")) << r.err;
  EXPECT_EQ(occurrences(r.err, "Error writing"), 1u) << r.err;
  qt::connect(risk_, risk_name_);
  EXPECT_EQ(value("select count(*) from cancer_risk"), "0");
  EXPECT_EQ(value("select count(*) from noncancer_risk"), "0");
  EXPECT_EQ(value("select count(*) from times where endtime is null"), "1");
}

TEST_F(MicroStudy, ASecondRunOnTheSameResultsDatabaseIsRefusedAtOnce) {
  // The first run holds its risk inhalation database while it waits at its first record. A second
  // run that would replace the same database (named in other letter case) is refused after the
  // claim's short wait, and drops nothing; the first then completes.
  const std::string lock = risk_name_;
  load("micro_pondrel.sql", pondrel_held_by(lock));
  mysqlpp::Connection holder(true);
  ASSERT_TRUE(hold(holder, lock));
  dir_.write("control.txt", control_text("pondrel", risk_name_));
  qt::BackgroundProgram first(kExe, {"control.txt"}, dir_.work().string());
  ASSERT_TRUE(qt::wait_until([&] { return waiting("User lock"); }));
  std::string upper = risk_name_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  dir_.write("control.txt", control_text("pondrel", upper));
  const auto started = std::chrono::steady_clock::now();
  const auto second = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "",
                                      qt::lock_wait_env((dir_.work() / "wait").string(), 30));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(second.status, 1);
  // The first run's connection holds the claim.
  EXPECT_TRUE(contains(second.err, "\nError opening output risk inhalation database: " + upper +
                                       " is claimed by server connection "))
      << second.err;
  EXPECT_TRUE(contains(second.err, " (as a run that replaces it claims it); it is not replaced.\n"))
      << second.err;
  EXPECT_LT(took.count(), kRunLockWaitSeconds + 5.0);

  release_and_expect_complete(holder, lock, first);
}

TEST_F(MicroStudy, TwoOmbrelRunsFromOneInputNeverRebuildPerResultsUnderEachOther) {
  // Two runs from one input database into two risk databases. The first is held after it has
  // built per_results, before it reads it: Facilities, which the set-up copies then, waits for a
  // lock the test holds. A user reads `results` in an open transaction, so that a run that would
  // rebuild per_results now waits in the middle of it, per_results dropped. The second run is
  // started then: it must be refused at once, naming the input database, or else wait until the
  // first no longer needs per_results; the first then goes on, and whatever ends with 0 is right.
  const std::string lock = risk_name_;
  load("micro_ombrel.sql",
       "rename table Facilities to facilities_data;\n"
       "create view Facilities as select case when FacilityID = 10 and get_lock('" + lock +
           "', 60) = 1 and release_lock('" + lock + "') = 1 then FacilityID else FacilityID end "
           "as FacilityID, FacilityName, LocationDescription, Latitude, Longitude, StudyAreaID "
           "from facilities_data;");
  mysqlpp::Connection holder(true), reader(true);
  ASSERT_TRUE(hold(holder, lock));
  dir_.write("control.txt", control_text("ombrel", risk_name_));
  qt::BackgroundProgram first(kExe, {"control.txt"}, dir_.work().string());
  ASSERT_TRUE(qt::wait_until([&] { return waiting("User lock"); }));
  qt::connect(reader, micro_.name());
  qt::query_rows(reader, "start transaction");
  qt::query_rows(reader, "select count(*) from results");

  const std::string second_name = qt::unique_db_name("hh_mr2");
  qt::DropOnExit drop_second({second_name});
  qt::ScratchDir second_dir;
  second_dir.write("control.txt", control_text("ombrel", second_name));
  const auto started = std::chrono::steady_clock::now();
  qt::BackgroundProgram second_run(kExe, {"control.txt"}, second_dir.work().string());
  // The second run ends, or waits behind the reader.
  ASSERT_TRUE(qt::wait_until(
      [&] { return second_run.ended() || waiting("Waiting for table metadata lock"); }));
  const bool second_ended = second_run.ended();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  qt::query_value(holder, "select release_lock('" + lock + "')");
  const auto r = first.wait();
  qt::query_rows(reader, "commit");
  const auto second = second_run.wait();

  // Either run that ends with 0 has the rows of the study (see the Ombrel run above).
  const auto expect_complete = [&](const qt::ProgramRun& run, const std::string& name) {
    EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
    mysqlpp::Connection out(true);
    qt::connect(out, name);
    EXPECT_EQ(qt::query_value(out, "select concat(count(*), ' ', sum(risk_value > 0)) from "
                                   "cancer_risk"),
              "5 3")
        << name;
    EXPECT_EQ(qt::query_value(out, "select count(*) from noncancer_risk"), "4") << name;
    EXPECT_EQ(qt::query_value(out, "select count(*) from times where endtime is not null"), "1")
        << name;
  };
  expect_complete(r, risk_name_);
  if (second.status == 0) {
    expect_complete(second, second_name);
  } else {
    EXPECT_TRUE(second_ended);
    EXPECT_EQ(second.status, 1);
    // The first run's results connection holds the claim.
    EXPECT_TRUE(contains(second.err, "Error opening inhalation database. The per_results table "
                                     "of " + micro_.name() + " is claimed by server connection "))
        << second.err;
    EXPECT_TRUE(contains(second.err, " (as a run that rebuilds it claims it); it is not "
                                     "replaced.\n"))
        << second.err;
    EXPECT_LT(took.count(), kRunLockWaitSeconds + 5.0);
    EXPECT_FALSE(qt::database_exists(admin_, second_name));
  }
  EXPECT_EQ(qt::query_value(micro_.conn(), "select concat(count(*), ' ', min(recnum), '-', "
                                           "max(recnum)) from per_results"),
            "7 1-7");
}

TEST_F(MicroStudy, PerResultsInUseLeavesThePreviousResultsAsTheyWere) {
  // A complete run, and the user's selection tables for hh_metrics beside its results. A second
  // run that would rebuild per_results while another session reads it (in an open transaction,
  // or as an hh_metrics run that holds its claim) replaces nothing.
  load("micro_ombrel.sql");
  ASSERT_EQ(run("ombrel").status, 0);
  qt::exec_script(risk_, "create table sel_chemicals (chemical_num int);\n"
                         "insert into sel_chemicals values (1), (2);\n"
                         "create table sel_SourceTypes (SourceTypeID int);\n"
                         "insert into sel_SourceTypes values (1);\n"
                         "create table sel_Facilities (FacilityID int);\n"
                         "insert into sel_Facilities values (10), (11);\n"
                         "create table sel_StudyAreas (StudyAreaID int);\n"
                         "insert into sel_StudyAreas values (1);");
  const auto results_before = qt::table_checksums(admin_, risk_name_);
  const auto input_before = qt::table_checksums(admin_, micro_.name());
  ASSERT_EQ(results_before.size(), 16u);  // the twelve tables of an Ombrel run and four sel_
  const std::string kept = "The risk inhalation database " + risk_name_ + " is left as it was.\n";
  const auto env = qt::lock_wait_env((dir_.work() / "short_wait").string(), 1);

  mysqlpp::Connection reader(true);
  qt::connect(reader, micro_.name());
  qt::query_rows(reader, "start transaction");
  qt::query_rows(reader, "select count(*) from per_results");
  auto r = run("ombrel", env);
  qt::query_rows(reader, "commit");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "\nError replacing the results databases and the per_results table "
                              "of " + micro_.name() + "; none of them was dropped. Lock wait "
                              "timeout exceeded; try restarting transaction (the statement that "
                              "waited: drop table if exists `" + micro_.name() +
                                  "`.`per_results`, `" + risk_name_ + "`."))
      << r.err;
  EXPECT_EQ(qt::table_checksums(admin_, risk_name_), results_before);
  EXPECT_EQ(qt::table_checksums(admin_, micro_.name()), input_before);

  // hh_metrics' claim, as its run holds it from its start to its last read of per_results.
  mysqlpp::Connection metrics_run(true);
  qt::connect(metrics_run);
  TableClaim claim = claim_table_to_read(metrics_run, micro_.name(), "per_results");
  ASSERT_EQ(claim.state, TableClaimState::kHeld);
  r = run("ombrel", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "\nError opening inhalation database. The per_results table of " +
                                  micro_.name() + " is claimed for reading by server "
                                  "connection " +
                                  qt::query_value(metrics_run, "select connection_id()") +
                                  " (as an hh_metrics run claims it); it is not replaced.\n" +
                                  kept))
      << r.err;
  EXPECT_EQ(qt::table_checksums(admin_, risk_name_), results_before);
  EXPECT_EQ(qt::table_checksums(admin_, micro_.name()), input_before);

  // hh_metrics' claim on the results database it reads, which a run of either model holds.
  give_back_table_claim(metrics_run, claim);
  TableClaim results_claim = claim_database_to_read(metrics_run, risk_name_);
  ASSERT_EQ(results_claim.state, TableClaimState::kHeld);
  r = run("ombrel", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Error opening output risk inhalation database: " + risk_name_ +
                                  " is claimed for reading by server connection " +
                                  qt::query_value(metrics_run, "select connection_id()") +
                                  " (as an hh_metrics run claims it); it is not replaced.\n"))
      << r.err;
  EXPECT_EQ(qt::table_checksums(admin_, risk_name_), results_before);
  EXPECT_EQ(qt::table_checksums(admin_, micro_.name()), input_before);

  // Once the claims are given back the run rebuilds per_results and replaces the results.
  give_back_table_claim(metrics_run, results_claim);
  r = run("ombrel", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(value("select count(*) from information_schema.tables where table_schema = database() "
                  "and table_name like 'sel%'"),
            "0");
}

TEST_F(MicroStudy, AUserWhoMayNotMakeEveryOutputReplacesNothing) {
  // A complete run by the test user, then runs by a user of the study's with the grants a shared
  // server gives: on database name patterns, some through a role. A user who may not make the
  // results database anew, or rebuild per_results, is refused before the drop, with every previous
  // table as it was and nothing left of the check; with every right the run replaces them.
  load("micro_ombrel.sql");
  ASSERT_EQ(run("ombrel").status, 0);
  const std::string user = qt::unique_db_name("hh_user");
  const std::string role = qt::unique_db_name("hh_role");
  const std::string account = "'" + user + "'@'localhost'";
  qt::exec_script(admin_, "create user " + account + " identified by 'its password';\n"
                          "create role `" + role + "`;\ngrant `" + role + "` to " + account +
                          ";\nset default role `" + role + "` for " + account + ";");
  struct Drop {
    mysqlpp::Connection& conn;
    std::string statements;
    ~Drop() {
      try {
        qt::exec_script(conn, statements);
      } catch (const std::exception&) {
      }
    }
  } drop{admin_, "drop user " + account + ";\ndrop role `" + role + "`;"};
  // A database name as a grant's pattern: "_" stands for any character unless escaped.
  const auto pattern = [](const std::string& name) {
    std::string escaped;
    for (char c : name) escaped += c == '_' ? std::string("\\_") : std::string(1, c);
    return "`" + escaped + "`";
  };
  // Every results database of this test process.
  const std::string results_prefix = pattern(risk_name_.substr(0, risk_name_.rfind('_') + 1) + "%");
  const std::string all_but_drop = "select, insert, update, delete, create, index, alter";
  qt::exec_script(admin_, "grant select on " + pattern(chem_.name()) + ".* to " + account);

  const std::string made = "User " + user + "@localhost may not make " + risk_name_ + ": it lacks the ";
  const std::string rebuilt =
      "User " + user + "@localhost may not rebuild the per_results table of " + micro_.name() +
      ": it lacks the ";
  const std::string fresh = qt::unique_db_name("hh_mr");  // a results database not made yet
  qt::DropOnExit drop_fresh({fresh});
  struct Case {
    std::string what;
    std::vector<std::string> grants;  // "privileges on database" to the user, or to its role
    std::string refused;              // empty: the run replaces the results
    std::string results = "";         // the results database, when not that of the first run
  };
  const Case cases[] = {
      {"reads the results, may not make them",
       {"all on " + pattern(micro_.name()) + ".* to " + account,
        "select on " + pattern(risk_name_) + ".* to " + account},
       "Error creating risk inhalation database. " + made +
           "CREATE, INSERT, UPDATE, DELETE, INDEX and ALTER privileges there.\n"},
      // The drop would take the results and per_results; the creation would then be refused.
      {"may read, empty and drop the results, not make them",
       {"all on " + pattern(micro_.name()) + ".* to " + account,
        "select, insert, update, delete, drop on " + pattern(risk_name_) + ".* to " + account},
       "Error creating risk inhalation database. " + made +
           "CREATE, INDEX and ALTER privileges there.\n"},
      // Only per_results would be dropped, before the creation was refused.
      {"a new results database that the user may not make",
       {"all on " + pattern(micro_.name()) + ".* to " + account},
       "Error creating risk inhalation database. User " + user + "@localhost may not make " +
           fresh + ": it lacks the CREATE, INSERT, UPDATE, DELETE, INDEX, ALTER and SELECT "
                   "privileges there.\n",
       fresh},
      {"may make and fill the results through a role, but not drop them",
       {"all on " + pattern(micro_.name()) + ".* to " + account,
        all_but_drop + " on " + results_prefix + ".* to `" + role + "`"},
       "Error creating risk inhalation database. " + made + "DROP privilege there.\n"},
      {"may make the results, but not rebuild per_results",
       {all_but_drop + " on " + pattern(micro_.name()) + ".* to " + account,
        "all on " + results_prefix + ".* to `" + role + "`"},
       "Error creating per_results table in input database. " + rebuilt +
           "DROP privilege there.\n"},
      {"every right, on patterns and through a role",
       {"all on " + pattern(micro_.name()) + ".* to `" + role + "`",
        "all on " + results_prefix + ".* to " + account},
       ""},
  };
  const qt::EnvChanges login = {{"MYSQL_USER", user}, {"MYSQL_PASSWORD", "its password"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qt::exec_script(admin_, "revoke all privileges, grant option from " + account + ";\n"
                            "revoke all privileges, grant option from `" + role + "`;\n"
                            "grant `" + role + "` to " + account + ";\n"
                            "grant select on " + pattern(chem_.name()) + ".* to " + account);
    for (const std::string& grant : c.grants) qt::exec_script(admin_, "grant " + grant);
    const auto results_before = qt::table_checksums(admin_, risk_name_);
    const auto input_before = qt::table_checksums(admin_, micro_.name());
    const std::string results = c.results.empty() ? risk_name_ : c.results;
    dir_.write("control.txt", control_text("ombrel", results));
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", login);
    qt::connect(risk_, risk_name_);
    if (c.refused.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(value("select count(*) from times where endtime is not null"), "1");
      EXPECT_NE(value("select count(*) from cancer_risk"), "0");
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.refused + "The risk inhalation database " + results +
                                    " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, risk_name_), results_before);
    EXPECT_EQ(qt::table_checksums(admin_, micro_.name()), input_before);
    EXPECT_FALSE(qt::database_exists(admin_, fresh));
  }
}

TEST_F(MicroStudy, ARunKeepsItsLockLongerThanTheServersIdleTimeOut) {
  // Every session of the run starts with an idle time-out of two seconds, as on a server whose
  // wait_timeout is two seconds. The run is held at its first record for longer than that, its
  // results connection (which holds the run lock) and others idle meanwhile. A second run on the
  // same risk database is refused, and the first completes.
  const std::string lock = risk_name_;
  load("micro_pondrel.sql", pondrel_held_by(lock));
  mysqlpp::Connection holder(true);
  ASSERT_TRUE(hold(holder, lock));
  qt::SessionOptions short_idle("set session wait_timeout = 2");
  dir_.write("control.txt", control_text("pondrel", risk_name_));
  qt::BackgroundProgram first(kExe, {"control.txt"}, dir_.work().string(), "", short_idle.env());
  ASSERT_TRUE(qt::wait_until([&] { return waiting("User lock"); }));
  sleep(3);
  // A second run that would only replace the database (it has no input to read).
  qt::ScratchDir second_dir;
  second_dir.write("control.txt", "overwrite output database=true\ninhalation=true\nrisk "
                                  "database micro=" + risk_name_ + "\n");
  const auto second = qt::run_program(kExe, {"control.txt"}, second_dir.work().string(), "",
                                      short_idle.env());
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(contains(second.err, "Error opening output risk inhalation database: " + risk_name_ +
                                       " is claimed by server connection "))
      << second.err;
  EXPECT_TRUE(contains(second.err, " (as a run that replaces it claims it); it is not replaced.\n"))
      << second.err;

  release_and_expect_complete(holder, lock, first);
}

TEST_F(MicroStudy, ModelNameMustBeExactlyOmbrelOrPondrel) {
  // Read from the control file before anything is replaced: the results of a complete run stay.
  load("micro_ombrel.sql");
  ASSERT_EQ(run("ombrel").status, 0);
  const auto before = qt::table_checksums(admin_, risk_name_);
  struct Case {
    std::string model;  // empty: no "micro model" line
    std::string message;
  };
  const Case cases[] = {
      {"Ombrel", "Need to specify exposure model as 'pondrel' or 'ombrel' in control file. \n"},
      {"ombrel ", "Need to specify exposure model as 'pondrel' or 'ombrel' in control file. \n"},
      {"", "Failed to find value in control file for micro model\n"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.model);
    EXPECT_EQ(r.status, 1) << c.model;
    EXPECT_TRUE(contains(r.err, c.message + "The risk inhalation database " + risk_name_ +
                                    " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, risk_name_), before) << c.model;
  }
}

TEST_F(MicroStudy, AnInputTheRunCannotReadLeavesThePreviousResultsAsTheyWere) {
  // A complete run of each model, then one that lacks an input it would read only after
  // replacing the results: a table or a column of its model gone, one of which it needs a row
  // empty, a database line missing. Refused before the drop, the results and per_results as they were.
  // Neither model's database holds the other's tables: a run asks only for its own.
  const std::string lacks = "The database %micro holds no table ";
  const std::string merge =
      "Error merging persons, results into per_results table in input database. ";
  struct Case {
    std::string model;
    std::string input;    // statements on the input database after the complete run
    std::string chem;     // on the chemical properties database
    std::string message;  // %micro, %chem: the databases' names
    std::string left_out = "";  // the key of a line the control file leaves out
  };
  const Case cases[] = {
      {"ombrel", "drop table chemicals", "",
       "Error selecting chemical list from inhalation database. " + lacks + "chemicals."},
      {"ombrel", "drop table races", "",
       "No races found in input database. Module failed. " + lacks + "races."},
      {"ombrel", "drop table persons", "", merge + lacks + "persons."},
      {"ombrel", "drop table results", "", merge + lacks + "results."},
      {"ombrel", "drop table sectors", "", merge + lacks + "sectors."},
      {"ombrel", "drop table SourceTypes", "",
       "Error reading source types from input database. " + lacks + "SourceTypes."},
      {"ombrel", "drop table Facilities", "",
       "Error reading facilities from input database. " + lacks + "Facilities."},
      {"ombrel", "drop table StudyAreas", "",
       "Error reading study areas from input database. " + lacks + "StudyAreas."},
      {"ombrel", "delete from SourceTypes", "", "No source types found in input database. "},
      {"ombrel", "delete from Facilities", "", "No facilities found in input database. "},
      {"ombrel", "delete from StudyAreas", "", "No study areas found in input database. "},
      {"ombrel", "", "drop table HHBenchmark",
       "Error opening chemical properties database. The database %chem holds no table "
       "HHBenchmark."},
      // A column that a statement after the drop would name.
      {"ombrel", "alter table persons drop column age", "",
       merge + "The table persons of %micro holds no column age."},
      {"ombrel", "alter table Facilities drop column Latitude, drop column Longitude", "",
       "Error reading facilities from input database. The table Facilities of %micro holds no "
       "columns Latitude and Longitude."},
      {"ombrel", "", "alter table HHBenchmark drop column ChemRFC",
       "Error opening chemical properties database. The table HHBenchmark of %chem holds no "
       "column ChemRFC."},
      {"pondrel", "alter table persons drop column demo_grp", "",
       "Error reading number of records from persons; The table persons of %micro holds no "
       "column demo_grp."},
      {"pondrel", "drop table hsectTable", "",
       "Error reading sectors from input PONDREL database; " + lacks + "hsectTable."},
      {"pondrel", "drop table counties", "",
       "Error reading counties from input database. " + lacks + "counties."},
      {"pondrel", "drop table states", "",
       "Error reading states from input database. " + lacks + "states."},
      {"pondrel", "drop table demo_grp", "",
       "Error reading demographic groups from PONDREL database; " + lacks + "demo_grp."},
      {"pondrel", "drop table persons", "",
       "Error reading number of records from persons; " + lacks + "persons."},
      // The set-up would have filled sectors and SourceTypes first.
      {"pondrel", "delete from counties", "", "No counties found in input database. "},
      {"pondrel", "delete from states", "", "No states found in input database. "},
      {"pondrel", "delete from persons", "",
       "Error reading number of records from persons; the table holds no records."},
      {"pondrel", "", "",
       "Error selecting chemical list from inhalation database. No \"micro database\" line was "
       "read while the inhalation run was switched on.",
       "micro database"},
      {"pondrel", "", "",
       "Error opening chemical properties database. No \"chemical properties database\" line "
       "was read.",
       "chemical properties database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + ": " + c.input + c.chem + c.left_out);
    clear_input();
    clear(chem_);
    load("micro_" + c.model + ".sql");
    qt::exec_script_file(chem_.conn(), kFixtures + "/micro_chemprops.sql");
    ASSERT_EQ(run(c.model).status, 0);
    const auto per_results = [&] {
      auto tables = qt::table_checksums(admin_, micro_.name());
      tables.erase(std::remove_if(tables.begin(), tables.end(),
                                  [](const auto& t) { return t.at(0) != "per_results"; }),
                   tables.end());
      return tables;
    };
    const auto results_before = qt::table_checksums(admin_, risk_name_);
    const auto per_results_before = per_results();
    if (!c.input.empty()) qt::exec_script(micro_.conn(), c.input);
    if (!c.chem.empty()) qt::exec_script(chem_.conn(), c.chem);
    std::string control = control_text(c.model, risk_name_);
    if (!c.left_out.empty()) {
      const std::size_t at = control.find("\n" + c.left_out + "=");
      ASSERT_NE(at, std::string::npos) << control;
      control.erase(at, control.find('\n', at + 1) - at);
    }
    dir_.write("control.txt", control);
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string());
    std::string message = c.message;
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"%micro", micro_.name()},
                                     {"%chem", chem_.name()}}) {
      if (const auto at = message.find(mark); at != std::string::npos) {
        message.replace(at, mark.size(), name);
      }
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, message + "\nThe risk inhalation database " + risk_name_ +
                                    " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, risk_name_), results_before);
    EXPECT_EQ(per_results(), per_results_before);
  }
}

TEST_F(MicroStudy, ATableTheRunsUserMayNotReadLeavesThePreviousResultsAsTheyWere) {
  // A complete Pondrel run by the test user, then one by a user of the study's who may make the
  // results and read every input table but one, or only some columns of it, as grants on single
  // tables and columns give it: refused before the drop, naming the table or the columns. (An
  // Ombrel run needs every right on its input database, where it rebuilds per_results, and is
  // refused for lacking them first.)
  load("micro_pondrel.sql");
  ASSERT_EQ(run("pondrel").status, 0);
  const auto before = qt::table_checksums(admin_, risk_name_);
  const qt::ScratchUser user("hh_reader");
  const std::string account = user.account();
  dir_.write("control.txt", control_text("pondrel", risk_name_));
  const struct {
    const char* table;
    std::string message;  // before "User ..."
    std::string columns = "";  // granted on the table alone: the user may read those
    std::string refused = "table";
  } cases[] = {
      {"races", "No races found in input database. Module failed. "},
      {"demo_grp", "Error reading demographic groups from PONDREL database; "},
      {"persons", "Error reading number of records from persons; "},
      {"persons", "Error reading number of records from persons; ",
       "recnum, RunID, person, chemical_num, hsect, state_id, county_id, urban_rural_id, "
       "risk_timestep, AvgExp, demo_grp",
       "column SourceTypeID of the table"},
      // The chemical properties database's benchmarks, their names alone.
      {"HHBenchmark", "Error opening chemical properties database. ", "CAS, ChemName",
       "columns ChemURF and ChemRFC of the table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.columns);
    const bool benchmarks = std::string(c.table) == "HHBenchmark";
    qt::exec_script(admin_, "revoke all privileges, grant option from " + account + ";\n"
                            "grant all on `" + risk_name_ + "`.* to " + account + ";\n"
                            "grant select" + (benchmarks ? " (" + c.columns + ")" : "") +
                            " on `" + chem_.name() + "`." + (benchmarks ? "HHBenchmark" : "*") +
                            " to " + account);
    for (const auto& row : qt::query_rows(micro_.conn(), "show tables")) {
      const bool left_out = row.at(0) == c.table;
      if (left_out && c.columns.empty()) continue;
      qt::exec_script(admin_, "grant select" + (left_out ? " (" + c.columns + ")" : "") + " on `" +
                                  micro_.name() + "`.`" + row.at(0) + "` to " + account);
    }
    const auto r = qt::run_program(kExe, {"control.txt"}, dir_.work().string(), "", user.login());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, c.message + "User " + user.name() + "@localhost may not read the " +
                                    c.refused + " " + c.table + " of " +
                                    (benchmarks ? chem_.name() : micro_.name()) +
                                    ": it lacks the SELECT privilege there.\nThe risk inhalation "
                                    "database " + risk_name_ + " is left as it was.\n"))
        << r.err;
    EXPECT_EQ(qt::table_checksums(admin_, risk_name_), before);
  }
}

// `length` characters of `words` said again and again: a name as long as an input may hold.
std::string long_text(const std::string& words, std::size_t length) {
  std::string text;
  while (text.size() < length) text += words;
  text.resize(length);
  return text;
}

TEST_F(MicroStudy, NamesAreCopiedWholeWhereTheInputHoldsLongerOnes) {
  // Every text column that the run copies from an input column: its type when the inputs have the
  // usual widths, and its type and text when the input column is wider and holds a longer name.
  // The server refuses a text longer than its column, which ended the run at the first such name.
  struct Copied {
    const char* table;  // of the risk inhalation database; per_results is in the input database
    const char* column;
    const char* row;    // where-clause of the row with the long text
    const char* usual;
    const char* widened;
    std::string text;
  };
  struct Model {
    const char* fixture;
    const char* name;
    std::string widen;        // widens the input columns and stores the long names
    std::string widen_props;  // the same in the chemical properties
    std::vector<Copied> copied;
  };
  const std::string mix = "71-43-2/108-88-3/1330-20-7";
  const Model models[] = {
      {"micro_ombrel.sql",
       "ombrel",
       "alter table races modify RaceDesc varchar(40), modify ShortDesc varchar(10) not null;\n"
       "update races set RaceDesc = 'Native Hawaiian or Pacific Islander', ShortDesc = 'Hawaiian' "
       "where RaceID = 1;\n"
       "alter table sectors modify sectorname text not null;\n"
       "update sectors set sectorname = '" + long_text("North of the river ", 300) +
           "' where hsectID = 1001;\n"
           "alter table SourceTypes modify SourceTypeName varchar(120);\n"
           "update SourceTypes set SourceTypeName = '" + long_text("Major point sources ", 120) +
           "' where SourceTypeID = 1;\n"
           "alter table Facilities modify FacilityName varchar(200), modify LocationDescription "
           "varchar(255);\n"
           "update Facilities set FacilityName = '" + long_text("Plant A ", 200) +
           "', LocationDescription = '" + long_text("Main street ", 255) +
           "' where FacilityID = 10;\n"
           "alter table StudyAreas modify StudyAreaName varchar(100), modify LocationDescription "
           "varchar(1200);\n"
           "update StudyAreas set StudyAreaName = '" + long_text("Delta ", 100) +
           "', LocationDescription = '" + long_text("River delta ", 1200) +
           "' where StudyAreaID = 1;\n"
           "alter table chemicals modify CAS varchar(40);\n"
           "update chemicals set CAS = '" + mix + "' where chemical_num = 1;\n"
           "alter table persons modify gender varchar(6);\n"
           "update persons set gender = 'Female' where personID = 102;",
       "alter table HHBenchmark modify CAS varchar(40) not null, modify ChemName varchar(150);\n"
       "update HHBenchmark set CAS = '" + mix + "', ChemName = '" +
           long_text("Benzene, toluene and xylenes ", 150) + "' where CAS = '71-43-2';",
       {{"Races", "RaceDesc", "RaceID = 1", "varchar(20)", "varchar(40)",
         "Native Hawaiian or Pacific Islander"},
        {"Races", "ShortDesc", "RaceID = 1", "varchar(6) not null", "varchar(10) not null",
         "Hawaiian"},
        // A text input: 65535 bytes, more than a text column holds in four-byte characters.
        {"sectors", "sectorName", "hsect = 1001", "varchar(50) not null", "mediumtext not null",
         long_text("North of the river ", 300)},
        {"SourceTypes", "SourceTypeName", "SourceTypeID = 1", "varchar(80)", "varchar(120)",
         long_text("Major point sources ", 120)},
        {"Facilities", "FacilityName", "FacilityID = 10", "varchar(80)", "varchar(200)",
         long_text("Plant A ", 200)},
        {"Facilities", "LocationDescription", "FacilityID = 10", "varchar(120)", "varchar(255)",
         long_text("Main street ", 255)},
        {"StudyAreas", "StudyAreaName", "StudyAreaID = 1", "varchar(80)", "varchar(100)",
         long_text("Delta ", 100)},
        // Beyond 255 characters a text type, which the row-size limit does not count.
        {"StudyAreas", "LocationDescription", "StudyAreaID = 1", "varchar(120)", "text",
         long_text("River delta ", 1200)},
        {"chemicals", "CAS", "chemical_num = 1", "varchar(20) not null", "varchar(40) not null",
         mix},
        {"chemicals", "ChemName", "chemical_num = 1", "varchar(80)", "varchar(150)",
         long_text("Benzene, toluene and xylenes ", 150)},
        {"per_results", "gender", "person = 102 limit 1", "char(1) not null", "char(6) not null",
         "Female"}}},
      {"micro_pondrel.sql",
       "pondrel",
       "alter table hsectTable modify hsectString varchar(80);\n"
       "update hsectTable set hsectString = '" + long_text("Alameda 4001 ", 80) +
           "' where hsect = 6001;\n"
           "alter table SourceTypes modify SourceType_name varchar(150);\n"
           "update SourceTypes set SourceType_name = '" + long_text("Point sources ", 150) +
           "' where SourceTypeID = 1;\n"
           "alter table counties modify county_name varchar(100);\n"
           "update counties set county_name = '" + long_text("Alameda ", 100) +
           "' where county_id = 6001;\n"
           "alter table states modify state_name varchar(90);\n"
           "update states set state_name = '" + long_text("California ", 90) +
           "' where state_id = 6;\n"
           "alter table demo_grp modify gender varchar(3) not null;\n"
           "update demo_grp set gender = 'Fem' where demo_grp = 2;",
       "",
       {{"sectors", "sectorName", "hsect = 6001", "varchar(50) not null", "varchar(80) not null",
         long_text("Alameda 4001 ", 80)},
        {"SourceTypes", "SourceTypeName", "SourceTypeID = 1", "varchar(100)", "varchar(150)",
         long_text("Point sources ", 150)},
        {"counties", "county_name", "county_id = 6001", "varchar(75)", "varchar(100)",
         long_text("Alameda ", 100)},
        {"states", "state_name", "state_id = 6", "varchar(75)", "varchar(90)",
         long_text("California ", 90)},
        {"demo_grp", "gender", "demo_grp = 2", "char(1) not null", "char(3) not null", "Fem"}}},
  };
  for (const Model& model : models) {
    Rows usual_risks;
    for (const bool widened : {false, true}) {
      SCOPED_TRACE(std::string(model.name) + (widened ? ", wider inputs" : ", usual inputs"));
      clear_input();
      load(model.fixture, widened ? model.widen : "");
      if (widened && !model.widen_props.empty()) {
        qt::exec_script(chem_.conn(), model.widen_props);
      }
      const auto r = run(model.name);
      ASSERT_EQ(r.status, 0) << r.err;
      for (const Copied& c : model.copied) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        mysqlpp::Connection& db = c.table == std::string("per_results") ? micro_.conn() : risk_;
        EXPECT_EQ(qt::query_value(db, std::string("select concat(column_type, if(is_nullable = "
                                                  "'NO', ' not null', '')) from "
                                                  "information_schema.columns where "
                                                  "table_schema = database() and table_name = '") +
                                          c.table + "' and column_name = '" + c.column + "'"),
                  widened ? c.widened : c.usual);
        if (widened) {
          EXPECT_EQ(qt::query_value(db, std::string("select ") + c.column + " from " + c.table +
                                            " where " + c.row),
                    c.text);
        }
      }
      // The risks are those of the usual inputs.
      const Rows risks = risk("select * from noncancer_risk order by recnum");
      if (widened) {
        EXPECT_EQ(risks, usual_risks);
      } else {
        usual_risks = risks;
      }
    }
  }
  // The gender keeps the demographic groups' indexes.
  EXPECT_EQ(indexes("demo_grp"),
            (std::vector<std::string>{"genrace:gender,RaceID", "racegen:RaceID,gender"}));
}

}  // namespace
}  // namespace quav
