// The ingestion run's result rows: written in the order computed, also when the server refuses one.
#include "cohort_result_rows.h"

#include <gtest/gtest.h>

#include <future>

#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

// The two risk tables, with a check that refuses risks of 1 or more so that a test can make the
// server refuse one row.
const char* const kTables =
    "create table cancer_risk (recnum int not null auto_increment, MC_iteration int unsigned not "
    "null, cohort_num tinyint unsigned not null, year_num tinyint unsigned not null, VE_num "
    "mediumint unsigned not null, pathway_num tinyint unsigned not null, chemical_num smallint "
    "unsigned not null, risk_value float not null check (risk_value < 1), primary key (recnum));\n"
    "create table noncancer_risk (recnum int not null auto_increment, MC_iteration int unsigned "
    "not null, cohort_num tinyint unsigned not null, year_num tinyint unsigned not null, VE_num "
    "mediumint unsigned not null, pathway_num tinyint unsigned not null, chemical_num smallint "
    "unsigned not null, risk_value float not null, primary key (recnum));";

std::string row(int year, const char* value) {
  return "(1,1," + std::to_string(year) + ",1,1,1," + value + ")";
}

TEST(CohortResultRows, EachTableKeepsItsOrder) {
  qt::ScratchDb db("hh_rows");
  qt::exec_script(db.conn(), kTables);
  ResultRows rows(db.conn());
  for (int year = 1; year <= 3; ++year) {
    rows.add(ResultTable::CancerRisk, row(year, "0.5"));
    rows.add(ResultTable::NoncancerRisk, row(year, "2"));
  }
  rows.flush();
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(year_num order by recnum) from "
                                       "cancer_risk"),
            "1,2,3");
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(year_num order by recnum) from "
                                       "noncancer_risk"),
            "1,2,3");
}

TEST(CohortResultRows, ARefusedRowKeepsExactlyTheRowsAddedBeforeIt) {
  // On any engine: a table without transactions keeps through the rollback what the refused
  // multi-row statement stored before the refused row, which must not be sent again.
  for (const char* engine : {"InnoDB", "MyISAM", "Aria"}) {
    SCOPED_TRACE(engine);
    qt::ScratchDb db("hh_rows");
    qt::exec_script(db.conn(), std::string(kTables) + "\nalter table cancer_risk engine=" + engine +
                                   ";\nalter table noncancer_risk engine=" + engine + ";");
    ResultRows rows(db.conn());
    // In the order computed: the cancer row of year 2 is refused, so the hazard row of year 1
    // stays and the hazard rows of years 2 and 3, computed after it, must not be written.
    rows.add(ResultTable::CancerRisk, row(1, "0.5"));
    rows.add(ResultTable::NoncancerRisk, row(1, "2"));
    rows.add(ResultTable::CancerRisk, row(2, "5"));
    rows.add(ResultTable::NoncancerRisk, row(2, "2"));
    rows.add(ResultTable::NoncancerRisk, row(3, "2"));
    try {
      rows.flush();
      ADD_FAILURE() << "the cancer row of year 2 must be refused";
    } catch (const ResultRowRefused& e) {
      EXPECT_EQ(e.table, ResultTable::CancerRisk);
      EXPECT_NE(std::string(e.what()).find("CONSTRAINT"), std::string::npos) << e.what();
    }
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(year_num) from cancer_risk"), "1");
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(year_num) from noncancer_risk"),
              "1");
    // Nothing is left pending: a later flush writes only what is added after the failure.
    rows.add(ResultTable::NoncancerRisk, row(4, "2"));
    rows.flush();
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(year_num order by recnum) from "
                                         "noncancer_risk"),
              "1,4");
    // The rows are numbered as if each had been sent on its own: no gap where the refused
    // statement's numbers were used up.
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(recnum order by recnum) from "
                                         "noncancer_risk"),
              "1,2");
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(recnum) from cancer_risk"), "1");
  }
}

TEST(CohortResultRows, ADeadlockLeavesNoRowOfTheBatchAndIsReported) {
  // The batch's cancer rows are written; its hazard rows wait for recnum 2, which another session,
  // that has written more, holds uncommitted. That session then asks for cancer row 1, and the
  // server takes the batch's transaction back: sent again, the hazard rows would be written
  // without the cancer rows before them.
  qt::ScratchDb db("hh_rows");
  qt::exec_script(db.conn(), kTables);
  qt::DeadlockMaker other(db.name());
  other.hold("insert into noncancer_risk values (2, 9, 9, 9, 9, 9, 9, 0)");
  mysqlpp::Connection writer(true);
  qt::connect(writer, db.name());
  ResultRows rows(writer);
  for (int year = 1; year <= 3; ++year) rows.add(ResultTable::CancerRisk, row(year, "0.5"));
  for (int year = 1; year <= 2; ++year) rows.add(ResultTable::NoncancerRisk, row(year, "2"));
  auto flushed = std::async(std::launch::async, [&]() -> std::string {
    try {
      rows.flush();
      return "written";
    } catch (const ResultRowRefused& e) {
      return std::string(e.table == ResultTable::NoncancerRisk ? "noncancer_risk: " : "other: ") +
             e.what();
    }
  });
  EXPECT_TRUE(other.close(db.name(), "select recnum from cancer_risk where recnum = 1 for update"));
  other.rollback();
  EXPECT_EQ(flushed.get(),
            "noncancer_risk: Deadlock found when trying to get lock; try restarting transaction "
            "(the statement that waited: insert into noncancer_risk (recnum, MC_iteration, "
            "cohort_num, year_num, VE_num, pathway_num, chemical_num, risk_value) values "
            "(1,1,1,1,1,1,1,2) ... (2 rows))");
  EXPECT_EQ(qt::query_value(db.conn(), "select count(*) from cancer_risk"), "0");
  EXPECT_EQ(qt::query_value(db.conn(), "select count(*) from noncancer_risk"), "0");
}

}  // namespace
}  // namespace quav
