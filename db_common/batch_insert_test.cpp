// Multi-row inserts: order, statement size, the rows before a refused one, and a deadlock's victim;
// quoted values.
#include "batch_insert.h"

#include <gtest/gtest.h>
#include <mysqld_error.h>

#include <future>

#include "db_connect.h"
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

// Rows 1 to 3 fit, row 4 is refused in the one-row insert under the server's default (strict)
// mode, rows 5 and 6 fit: in a table with or without transactions, under a strict or a lenient
// mode, exactly rows 1 to 3 are stored, and the error is the one the one-row insert of row 4 gets.
struct RefusedRow {
  const char* name;
  const char* row;    // the fourth row, as a tuple of (n, s)
  const char* error;  // the server's text for its one-row insert
};
const RefusedRow kRefusedRows[] = {
    {"duplicate key", "(2, 'd')", "Duplicate entry '2' for key 'PRIMARY'"},
    {"text too long", "(4, 'dddddd')", "Data too long for column 's' at row 1"},
    {"number out of range", "(-4, 'd')", "Out of range value for column 'n' at row 1"},
    {"NULL in a not-null column", "(NULL, 'd')", "Column 'n' cannot be null"},
};
const char* const kEngines[] = {"InnoDB", "MyISAM", "Aria"};
// The server's own mode, a lenient one, and one strict for every table.
const char* const kModes[] = {"@@sql_mode", "''", "concat(@@sql_mode, ',STRICT_ALL_TABLES')"};

TEST(BatchInsert, TheSameRowsOnEveryEngineAndMode) {
  qt::ScratchDb db("hh_batch");
  mysqlpp::Connection writer(true);
  qt::connect(writer, db.name());
  for (const char* engine : kEngines) {
    for (const char* mode : kModes) {
      qt::exec_script(writer, std::string("set session sql_mode = ") + mode);
      for (const auto& refused : kRefusedRows) {
        SCOPED_TRACE(std::string(engine) + ", " + mode + ", " + refused.name);
        qt::exec_script(db.conn(),
                        std::string("drop table if exists t;\ncreate table t (n int unsigned not "
                                    "null, s varchar(4), primary key (n)) engine=") +
                            engine);
        BatchInsert insert(writer, "insert into t (n, s) values ");
        for (const char* row : {"(1, 'a')", "(2, 'b')", "(3, 'c')", refused.row, "(5, 'e')",
                                "(6, 'f')"}) {
          insert.add(row);
        }
        try {
          insert.flush();
          ADD_FAILURE() << "row 4 must be refused";
        } catch (const mysqlpp::BadQuery& e) {
          EXPECT_EQ(std::string(e.what()), refused.error);
        }
        EXPECT_EQ(insert.last_statement(),
                  std::string("insert into t (n, s) values ") + refused.row);
        EXPECT_EQ(insert.rows_written(), 3u);
        EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n, s order by n) from t"),
                  "1a,2b,3c");
        // The writer goes on after a refusal.
        insert.add("(7, 'g')");
        insert.flush();
        EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n, s order by n) from t"),
                  "1a,2b,3c,7g");
      }
    }
  }
}

TEST(BatchInsert, StatementsStayWithinTheServersPacketLimit) {
  // A session that the server allows 64 KB packets: statements of the writer's default half
  // megabyte (here one of 97 kB) would make the server drop the connection ("Server has gone
  // away").
  qt::ScratchDb db("hh_batch");
  qt::exec_script(db.conn(), "create table t (n int not null, s varchar(100), primary key (n));");
  mysqlpp::Connection writer(true);
  {
    qt::GlobalSetting packet("max_allowed_packet", "65536");
    qt::connect(writer, db.name());
    packet.restore();
  }
  ASSERT_EQ(qt::query_value(writer, "select @@max_allowed_packet"), "65536");
  const std::string text(90, 'x');
  BatchInsert insert(writer, "insert into t (n, s) values ");
  for (int n = 1; n <= 1000; ++n) insert.add("(" + std::to_string(n) + ", '" + text + "')");
  insert.flush();
  EXPECT_EQ(insert.rows_written(), 1000u);
  EXPECT_EQ(qt::query_value(db.conn(), "select concat(count(*), ' ', sum(length(s))) from t"),
            "1000 90000");
}

TEST(BatchInsert, AStatementLostWithItsConnectionIsNamedByItsFirstRow) {
  qt::ScratchDb db("hh_batch");
  qt::exec_script(db.conn(), "create table t (v int not null, primary key (v));");
  mysqlpp::Connection writer(true);
  qt::connect(writer, db.name());
  BatchInsert insert(writer, "insert into t (v) values ");
  // Few enough rows for one statement even in a session that a test alongside has allowed small
  // packets.
  for (int v = 1; v <= 1000; ++v) insert.add("(" + std::to_string(v) + ")");
  qt::exec_script(db.conn(), "kill connection " + std::to_string(writer.thread_id()));
  try {
    insert.flush();
    FAIL() << "the statement must fail with its connection";
  } catch (const mysqlpp::BadQuery& e) {
    EXPECT_TRUE(connection_lost(e.errnum())) << e.what();
  }
  // A message names the statement in a line, not in the 6 kB of its rows.
  EXPECT_EQ(insert.last_statement(), "insert into t (v) values (1) ... (1000 rows)");
}

TEST(BatchInsert, AStatementThatWaitedTooLongForALockIsNamed) {
  // Another session holds the table. A table with transactions took the multi-row statement back
  // whole, so its rows go again one at a time and the first of them waits in its turn: the one-row
  // statement is named. In a table without, which rows the failed statement kept cannot be found
  // out: the multi-row statement is named by its first row.
  const struct {
    const char* engine;
    const char* named;
  } cases[] = {
      {"InnoDB", "insert into t (v) values (1)"},
      {"MyISAM", "insert into t (v) values (1) ... (3 rows)"},
  };
  qt::ScratchDb db("hh_batch");
  mysqlpp::Connection holder(true), writer(true);
  qt::connect(holder, db.name());
  qt::connect(writer, db.name());
  qt::query_rows(writer, "set session lock_wait_timeout = 1");
  for (const auto& c : cases) {
    qt::exec_script(db.conn(), std::string("drop table if exists t;\ncreate table t (v int not "
                                           "null, primary key (v)) engine=") +
                                   c.engine);
    qt::query_rows(holder, "lock tables t write");
    BatchInsert insert(writer, "insert into t (v) values ");
    for (int v = 1; v <= 3; ++v) insert.add("(" + std::to_string(v) + ")");
    try {
      insert.flush();
      ADD_FAILURE() << c.engine << ": the statement must give up waiting";
    } catch (const mysqlpp::BadQuery& e) {
      EXPECT_EQ(e.errnum(), ER_LOCK_WAIT_TIMEOUT) << c.engine;
      EXPECT_EQ(std::string(e.what()),
                std::string("Lock wait timeout exceeded; try restarting transaction (the "
                            "statement that waited: ") + c.named + ")")
          << c.engine;
    }
    EXPECT_EQ(insert.last_statement(), c.named) << c.engine;
    qt::query_rows(holder, "unlock tables");
  }
}

TEST(BatchInsert, ADeadlockVictimSendsNothingAgainAndLeavesNoRowOfItsTransaction) {
  // Rows 1 to 5 are written in the writer's transaction. Another session, which has written more,
  // holds row 201 uncommitted: the writer's statement of rows 200 and 201 waits for it, and the
  // other session then asks for row 3, which the writer holds. The server takes the writer's
  // transaction back; rows 200 and 201 sent again would be written alone, without rows 1 to 5,
  // and the commit would commit nothing.
  qt::ScratchDb db("hh_batch");
  qt::exec_script(db.conn(), "create table t (v int not null, primary key (v)) engine=InnoDB;\n"
                             "insert into t values (100);");
  qt::DeadlockMaker other(db.name());
  other.hold("insert into t values (201)");
  mysqlpp::Connection writer(true);
  qt::connect(writer, db.name());
  // A test that goes wrong waits for the other session's row ten seconds at most.
  qt::query_rows(writer, "set session innodb_lock_wait_timeout = 10");
  {
    WriteTransaction transaction(writer);
    BatchInsert insert(writer, "insert into t (v) values ");
    for (int v = 1; v <= 5; ++v) insert.add("(" + std::to_string(v) + ")");
    insert.flush();
    insert.add("(200)");
    insert.add("(201)");
    auto flushed = std::async(std::launch::async, [&]() -> std::string {
      try {
        insert.flush();
        return "written";
      } catch (const mysqlpp::BadQuery& e) {
        return std::to_string(e.errnum()) + " " + e.what();
      }
    });
    EXPECT_TRUE(other.close(db.name(), "select v from t where v = 3 for update"));
    other.rollback();
    EXPECT_EQ(flushed.get(),
              std::to_string(ER_LOCK_DEADLOCK) +
                  " Deadlock found when trying to get lock; try restarting transaction (the "
                  "statement that waited: insert into t (v) values (200) ... (2 rows))");
    EXPECT_EQ(insert.last_statement(), "insert into t (v) values (200) ... (2 rows)");
  }
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(v order by v) from t"), "100");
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
