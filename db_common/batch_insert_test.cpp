// Multi-row inserts: order, statement size, and the rows before a refused one.
#include "batch_insert.h"

#include <gtest/gtest.h>

#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

TEST(BatchInsert, WritesEveryRowInOrderAcrossStatements) {
  qt::ScratchDb db("hh_batch");
  qt::exec_script(db.conn(), "create table t (recnum int not null auto_increment, v int not null, "
                             "s varchar(10), primary key (recnum));");
  {
    WriteTransaction transaction(db.conn());
    BatchInsert insert(db.conn(), "insert into t (v, s) values ", 64);  // a few rows a statement
    for (int i = 1; i <= 25; ++i) insert.add("(" + std::to_string(i) + ",'a''b')");
    insert.flush();
    EXPECT_EQ(insert.rows_written(), 25u);
    transaction.commit();
  }
  // recnum follows the order of add(): recnum i holds v = i.
  EXPECT_EQ(qt::query_value(db.conn(), "select count(*) from t where recnum = v and s = 'a''b'"),
            "25");
}

TEST(BatchInsert, RowsBeforeARefusedRowStayAndItsErrorIsRaised) {
  qt::ScratchDb db("hh_batch");
  qt::exec_script(db.conn(), "create table t (v int not null, primary key (v));");
  try {
    WriteTransaction transaction(db.conn());
    BatchInsert insert(db.conn(), "insert into t (v) values ");
    for (int v : {1, 2, 3, 2, 5}) insert.add("(" + std::to_string(v) + ")");
    insert.flush();
    FAIL() << "the duplicate row must raise";
  } catch (const mysqlpp::BadQuery& e) {
    EXPECT_NE(std::string(e.what()).find("Duplicate entry '2'"), std::string::npos) << e.what();
  }
  // The transaction was committed on the way out: the three rows before the duplicate stay.
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(v order by v) from t"), "1,2,3");
}

}  // namespace
}  // namespace quav
