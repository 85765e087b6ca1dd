// Rows written by bulk execution: order and values across executions, a refused row, a deadlock's
// victim, and the connection's errors.
#include "bulk_insert.h"

#include <gtest/gtest.h>

#include <optional>

#include "db_support.h"
#include "wait_until.h"

namespace quav {
namespace {

namespace qt = quav::testing;

DbCredentials Credentials() {
  DbCredentials credentials;
  EXPECT_EQ(credentials_from_env(credentials), 0);
  return credentials;
}

const std::vector<BulkInsert::Column> kColumns = {{"n", BulkInsert::Kind::kInteger},
                                                  {"x", BulkInsert::Kind::kReal},
                                                  {"s", BulkInsert::Kind::kText}};

TEST(BulkInsert, WritesEveryRowInOrderWithItsValues) {
  qt::ScratchDb db("hh_bulk");
  qt::exec_script(db.conn(),
                  "create table t (recnum int not null auto_increment, n bigint, "
                  "x double, s varchar(20), primary key (recnum));");
  BulkInsert insert(Credentials(), db.name(), "t", kColumns, 3);  // three rows an execution
  const std::string texts[] = {"plain", "it's", "back\\slash", std::string("nul\0x", 5), ""};
  for (int i = 1; i <= 10; ++i) {
    insert.add_integer(-5000000000LL * i);
    insert.add_real(1.0 / i);
    insert.add_text(texts[i % 5]);
    insert.end_row();
  }
  // Three executions sent, the last of them still in flight while a row waits.
  EXPECT_EQ(insert.rows_written(), 6u);
  insert.flush();
  EXPECT_EQ(insert.rows_written(), 10u);
  const auto rows =
      qt::query_rows(db.conn(), "select recnum, n, x = 1e0 / recnum, s from t order by recnum");
  ASSERT_EQ(rows.size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    const auto& row = rows[i - 1];
    EXPECT_EQ(row[0], std::to_string(i));
    EXPECT_EQ(row[1], std::to_string(-5000000000LL * i));
    EXPECT_EQ(row[2], "1");  // the same double as the server's own division
    EXPECT_EQ(row[3], texts[i % 5]);
  }
}

TEST(BulkInsert, RowsBeforeARefusedRowStayAndItsErrorIsRaised) {
  // Row 4 is too long for varchar(4) in strict mode. In one execution, the refusal is met when the
  // rows are flushed; in executions of two rows, when the execution after the refused one is sent
  // (the refused one was in flight meanwhile): rows 5 and 6, added after it, are not written.
  for (const std::size_t rows_per_execute : {std::size_t{8192}, std::size_t{2}}) {
    SCOPED_TRACE(rows_per_execute);
    qt::ScratchDb db("hh_bulk");
    qt::exec_script(db.conn(),
                    "create table t (n bigint not null, x double, s varchar(4), "
                    "primary key (n));");
    BulkInsert insert(Credentials(), db.name(), "t", kColumns, rows_per_execute);
    try {
      for (int n = 1; n <= 6; ++n) {
        insert.add_integer(n);
        insert.add_real(0.5);
        insert.add_text(n == 4 ? "it's long" : "ok");
        insert.end_row();
      }
      insert.flush();
      FAIL() << "the long text must be refused";
    } catch (const BulkInsertError& e) {
      EXPECT_NE(std::string(e.what()).find("Data too long for column 's'"), std::string::npos)
          << e.what();
      EXPECT_EQ(e.statement(), "insert into t (n, x, s) values (4, 0.5, 'it\\'s long')");
    }
    EXPECT_EQ(insert.rows_written(), 3u);
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n order by n) from t"), "1,2,3");
    // The writer goes on after a refusal.
    insert.add_integer(7);
    insert.add_real(1);
    insert.add_text("ok");
    insert.end_row();
    insert.flush();
    EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n order by n) from t"), "1,2,3,7");
  }
}

// The mode the writer's session starts with, set by an option file: the server's own (none), a
// lenient one, and one strict for every table. The client library reads the option files once, at
// the process's first connection, so each mode runs in a process of its own.
class BulkInsertModes : public ::testing::TestWithParam<const char*> {};

TEST_P(BulkInsertModes, TheSameRowsOnEveryEngineAndMode) {
  // Rows 1 to 3 fit, row 4 is refused in the one-row insert under the server's default (strict)
  // mode, rows 5 and 6 fit. In a table with or without transactions, whatever the mode of the
  // writer's session, exactly rows 1 to 3 are stored, and the error is the one the one-row insert
  // of row 4 gets; so too when row 4 comes second in an execution of two rows.
  struct Refused {
    const char* name;
    long long n;
    const char* s;
    const char* error;     // the server's text for its one-row insert
    const char* statement;
  };
  const Refused refusals[] = {
      {"duplicate key", 2, "d", "Duplicate entry '2' for key 'PRIMARY'",
       "insert into t (n, x, s) values (2, 0.5, 'd')"},
      {"text too long", 4, "dddddd", "Data too long for column 's' at row 1",
       "insert into t (n, x, s) values (4, 0.5, 'dddddd')"},
      {"number out of range", -4, "d", "Out of range value for column 'n' at row 1",
       "insert into t (n, x, s) values (-4, 0.5, 'd')"},
  };
  const char* const mode = GetParam();
  std::optional<qt::SessionOptions> session;
  if (mode != nullptr) {
    session.emplace(mode);
    session->use_here();
  }
  qt::ScratchDb db("hh_bulk");
  if (mode != nullptr && std::string(mode) == "SET sql_mode=''") {
    ASSERT_EQ(qt::query_value(db.conn(), "select @@session.sql_mode"), "");  // the file counts
  }
  {
    for (const char* engine : {"InnoDB", "MyISAM", "Aria"}) {
      for (const auto& refused : refusals) {
        for (const std::size_t rows_per_execute : {std::size_t{8192}, std::size_t{2}}) {
          SCOPED_TRACE(std::string(engine) + ", " + (mode ? mode : "server's mode") + ", " +
                       refused.name + ", " + std::to_string(rows_per_execute));
          qt::exec_script(db.conn(),
                          std::string("drop table if exists t;\ncreate table t (n int unsigned not "
                                      "null, x double, s varchar(4), primary key (n)) engine=") +
                              engine);
          BulkInsert insert(Credentials(), db.name(), "t", kColumns, rows_per_execute);
          const auto add = [&insert](long long n, const char* text) {
            insert.add_integer(n);
            insert.add_real(0.5);
            insert.add_text(text);
            insert.end_row();
          };
          try {
            add(1, "a");
            add(2, "b");
            add(3, "c");
            add(refused.n, refused.s);
            add(5, "e");
            add(6, "f");
            insert.flush();
            ADD_FAILURE() << "row 4 must be refused";
          } catch (const BulkInsertError& e) {
            EXPECT_EQ(std::string(e.what()), refused.error);
            EXPECT_EQ(e.statement(), refused.statement);
          }
          EXPECT_EQ(insert.rows_written(), 3u);
          EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n, s order by n) from t"),
                    "1a,2b,3c");
          add(7, "g");
          insert.flush();
          EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n, s order by n) from t"),
                    "1a,2b,3c,7g");
        }
      }
    }
  }
}

std::string ModeName(const ::testing::TestParamInfo<const char*>& info) {
  const char* const names[] = {"ServersMode", "Lenient", "StrictAllTables"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Modes, BulkInsertModes,
                         ::testing::Values(nullptr, "SET sql_mode=''",
                                           "SET sql_mode=concat(@@sql_mode, ',STRICT_ALL_TABLES')"),
                         ModeName);

TEST(BulkInsert, RowsAddedBehindAnExecutionThatFailsButWhoseRowsGoAloneAreKept) {
  // The execution of rows 1 to 3 waits behind row 2, which another transaction holds, and is
  // interrupted there, as a lock wait that times out would be; rows 4 and 5 are added meanwhile.
  // Sent again one at a time once the lock is gone, rows 1 to 3 are stored, so nothing was refused:
  // rows 4 and 5 must follow them.
  qt::ScratchDb db("hh_bulk");
  qt::exec_script(db.conn(), "create table t (n bigint not null, x double, s varchar(20), "
                             "primary key (n));");
  mysqlpp::Connection blocker(true);
  qt::connect(blocker, db.name());
  qt::exec_script(blocker, "start transaction;\ninsert into t values (2, 0, 'held');");
  BulkInsert insert(Credentials(), db.name(), "t", kColumns, 3);
  const auto add = [&insert](int n) {
    insert.add_integer(n);
    insert.add_real(n);
    insert.add_text("row");
    insert.end_row();
  };
  for (int n = 1; n <= 5; ++n) add(n);
  std::vector<std::vector<std::string>> waiting;
  ASSERT_TRUE(qt::wait_until([&] {
    waiting = qt::query_rows(db.conn(), "select id from information_schema.processlist where "
                                        "db = '" + db.name() + "' and info like 'insert into t %'");
    return !waiting.empty();
  }));
  qt::exec_script(db.conn(), "kill query " + waiting.at(0).at(0) + ";");
  qt::exec_script(blocker, "rollback;");
  EXPECT_NO_THROW(insert.flush());
  EXPECT_EQ(insert.rows_written(), 5u);
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n order by n) from t"), "1,2,3,4,5");
}

TEST(BulkInsert, AnExecutionChosenAsADeadlockVictimIsNotSentAgain) {
  // Rows 1 and 2 are stored by the first execution. The second stores row 3 and waits for row 201,
  // which another session, that has written more, holds uncommitted; that session then asks for
  // row 3, and the server takes the execution back. Sent again, rows 3 and 201 would be written
  // once the other session ends, as if nothing had happened.
  qt::ScratchDb db("hh_bulk");
  qt::exec_script(db.conn(), "create table t (n bigint not null, x double, s varchar(20), "
                             "primary key (n)) engine=InnoDB;");
  qt::DeadlockMaker other(db.name());
  other.hold("insert into t values (201, 0, 'other')");
  BulkInsert insert(Credentials(), db.name(), "t", kColumns, 2);
  for (int n : {1, 2, 3, 201}) {
    insert.add_integer(n);
    insert.add_real(0.5);
    insert.add_text("row");
    insert.end_row();  // the second execution is in flight after row 201
  }
  EXPECT_TRUE(other.close(db.name(), "select n from t where n = 3 for update"));
  other.rollback();
  try {
    insert.flush();
    ADD_FAILURE() << "the execution must fail";
  } catch (const BulkInsertError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Deadlock found when trying to get lock; try restarting transaction (the statement "
              "that waited: insert into t (n, x, s) values (3, 0.5, 'row') ... (2 rows))");
    EXPECT_EQ(e.statement(), "insert into t (n, x, s) values (3, 0.5, 'row') ... (2 rows)");
  }
  EXPECT_EQ(insert.rows_written(), 2u);
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(n order by n) from t"), "1,2");
}

TEST(BulkInsert, AStatementThatWaitedTooLongForALockIsNamed) {
  // Another session holds the table; the writer's session waits a second for it (its option file
  // says so). An execution that waits is sent again one row at a time in a table with
  // transactions, which took it back whole, and the first row waits in its turn; in a table
  // without, which rows the execution kept cannot be found out, and it is named by its first row.
  const std::string head = "insert into t (n, x, s) values (";
  const struct {
    const char* engine;
    std::string named;
  } cases[] = {
      {"InnoDB", head + "1, 0.5, 'a')"},
      {"MyISAM", head + "1, 0.5, 'a') ... (3 rows)"},
  };
  // Before the process's first connection: the client library looks for the option files once.
  qt::SessionOptions short_wait("set session lock_wait_timeout = 1");
  short_wait.use_here();
  qt::ScratchDb db("hh_bulk");
  mysqlpp::Connection holder(true);
  qt::connect(holder, db.name());
  for (const auto& c : cases) {
    qt::exec_script(db.conn(), std::string("drop table if exists t;\ncreate table t (n int not "
                                           "null, x double, s varchar(4), primary key (n)) "
                                           "engine=") +
                                   c.engine);
    try {
      BulkInsert insert(Credentials(), db.name(), "t", kColumns);
      qt::query_rows(holder, "lock tables t write");
      for (int n = 1; n <= 3; ++n) {
        insert.add_integer(n);
        insert.add_real(0.5);
        insert.add_text("a");
        insert.end_row();
      }
      insert.flush();
      ADD_FAILURE() << c.engine << ": the statement must give up waiting";
    } catch (const BulkInsertError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Lock wait timeout exceeded; try restarting transaction (the statement that "
                "waited: " + c.named + ")")
          << c.engine;
      EXPECT_EQ(e.statement(), c.named) << c.engine;
    }
    qt::query_rows(holder, "unlock tables");
  }
}

TEST(BulkInsert, AnExecutionStaysWithinTheServersPacketLimit) {
  // Rows that together are more than twice the server's max_allowed_packet, waiting in one block
  // by row count: sent as one execution, the server would refuse the packet and drop the
  // connection, and no row would be written.
  qt::ScratchDb db("hh_bulk");
  qt::exec_script(db.conn(), "create table t (n bigint not null, x double, s longtext, "
                             "primary key (n));");
  const std::size_t packet = std::stoul(qt::query_value(db.conn(), "select @@max_allowed_packet"));
  const std::string text(packet / 8, 'a');
  BulkInsert insert(Credentials(), db.name(), "t", kColumns);
  for (int n = 1; n <= 20; ++n) {
    insert.add_integer(n);
    insert.add_real(n);
    insert.add_text(text);
    insert.end_row();
  }
  insert.flush();
  EXPECT_EQ(insert.rows_written(), 20u);
  EXPECT_EQ(qt::query_value(db.conn(), "select concat(count(*), ' ', sum(length(s))) from t"),
            "20 " + std::to_string(20 * text.size()));
}

TEST(BulkInsert, ConnectionAndStatementErrors) {
  try {
    BulkInsert insert(Credentials(), "hh_no_such_database", "t", kColumns);
    FAIL();
  } catch (const BulkInsertError& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown database"), std::string::npos) << e.what();
  }
  qt::ScratchDb db("hh_bulk");
  try {
    BulkInsert insert(Credentials(), db.name(), "no_table", kColumns);
    FAIL();
  } catch (const BulkInsertError& e) {
    EXPECT_NE(std::string(e.what()).find("doesn't exist"), std::string::npos) << e.what();
    EXPECT_EQ(e.statement(), "insert into no_table (n, x, s) values (?, ?, ?)");
  }
}

}  // namespace
}  // namespace quav
