// Multi-row inserts: order, statement size, and the rows before a refused one; quoted values.
#include "batch_insert.h"

#include <gtest/gtest.h>

#include "db_support.h"
#include "sql_text.h"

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
  std::string insert_statement;  // the statement refused, as the writer reports it
  try {
    WriteTransaction transaction(db.conn());
    BatchInsert insert(db.conn(), "insert into t (v) values ");
    for (int v : {1, 2, 3, 2, 5}) insert.add("(" + std::to_string(v) + ")");
    struct Keep {
      BatchInsert& insert;
      std::string& statement;
      ~Keep() { statement = insert.last_statement(); }
    } keep{insert, insert_statement};
    insert.flush();
    FAIL() << "the duplicate row must raise";
  } catch (const mysqlpp::BadQuery& e) {
    EXPECT_NE(std::string(e.what()).find("Duplicate entry '2'"), std::string::npos) << e.what();
    EXPECT_EQ(insert_statement, "insert into t (v) values (2)");
  }
  // The transaction was committed on the way out: the three rows before the duplicate stay.
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(v order by v) from t"), "1,2,3");
}

TEST(SqlQuote, AppendedLiteralsReadBackAsTheTextsTheyHold) {
  qt::ScratchDb db("hh_quote");
  const std::string texts[] = {"plain", "it's", "back\\slash", std::string("nul\0byte", 8), "",
                               "\"double\"", "line\nend"};
  for (const auto& text : texts) {
    std::string sql = "select ";  // the literal is appended after what the text holds
    append_sql_quote(db.conn(), sql, text);
    EXPECT_EQ(sql, "select " + sql_quote(db.conn(), text));
    EXPECT_EQ(qt::query_value(db.conn(), sql), text);
  }
}

}  // namespace
}  // namespace quav
