// Sessions that wait for a lock a bounded time and store rows as written or not at all, statements
// that name themselves when the wait runs out, and database names and control keys compared as the
// server compares them.
#include "lock_wait.h"

#include <gtest/gtest.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <functional>
#include <memory>

#include "control_lines.h"
#include "database_names.h"
#include "db_connect.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

DbCredentials test_credentials() {
  DbCredentials credentials;
  EXPECT_EQ(credentials_from_env(credentials), 0);
  return credentials;
}

const char* const kWaits = "select concat(@@session.lock_wait_timeout, ' ', "
                           "@@session.innodb_lock_wait_timeout)";

TEST(LockWait, EverySessionOfTheProgramsWaitsAMinuteAtMost) {
  // The server's own defaults are a day for metadata and 50 s for rows.
  mysqlpp::Connection conn(true);
  connect_to(conn, test_credentials(), "");
  EXPECT_EQ(qt::query_value(conn, kWaits), "60 60");

  const std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), mysql_close);
  ASSERT_TRUE(connect_nonblocking(handle.get(), test_credentials(), ""))
      << mysql_error(handle.get());
  ASSERT_EQ(mysql_query(handle.get(), kWaits), 0) << mysql_error(handle.get());
  const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(
      mysql_store_result(handle.get()), mysql_free_result);
  EXPECT_STREQ(mysql_fetch_row(result.get())[0], "60 60");
}

TEST(Sessions, StoreRowsAsWrittenWhateverTheEngineAndTheOptionFiles) {
  // An option file that makes the session lenient, as a server configured so would; the client
  // library reads it at the process's first connection.
  qt::SessionOptions lenient("SET sql_mode=''");
  lenient.use_here();
  qt::ScratchDb db("strict_session");
  ASSERT_EQ(qt::query_value(db.conn(), "select @@session.sql_mode"), "");
  mysqlpp::Connection conn(true);
  connect_to(conn, test_credentials(), db.name());
  qt::query_rows(conn, "create table t (n int, s varchar(4)) engine=MyISAM");
  // The second row's text is too long: a lenient or merely trans-strict session would store it
  // cut to 'abcd' with a warning. The row before it stays, as MyISAM keeps what it stored.
  EXPECT_THROW(qt::query_rows(conn, "insert into t values (1, 'ab'), (2, 'abcdef')"),
               mysqlpp::BadQuery);
  EXPECT_EQ(qt::query_rows(conn, "select n, s from t"),
            (std::vector<std::vector<std::string>>{{"1", "ab"}}));
  EXPECT_THROW(qt::query_rows(conn, "insert into t select n + 10, concat(s, 'xyz') from t"),
               mysqlpp::BadQuery);

  const std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), mysql_close);
  ASSERT_TRUE(connect_nonblocking(handle.get(), test_credentials(), db.name()))
      << mysql_error(handle.get());
  EXPECT_NE(mysql_query(handle.get(), "insert into t values (3, 'ab'), (4, 'abcdef')"), 0);
  EXPECT_EQ(qt::query_value(conn, "select group_concat(s order by n) from t"), "ab,ab");
}

TEST(LockWait, AStatementThatWaitedTooLongIsNamed) {
  qt::ScratchDb db("lw_named");
  qt::exec_script(db.conn(), "create table held (v int);\ninsert into held values (1);");
  mysqlpp::Connection holder(true);
  qt::connect(holder, db.name());
  qt::query_rows(holder, "lock tables held write");

  mysqlpp::Connection waiter(true);
  qt::connect(waiter, db.name());
  qt::query_rows(waiter, "set session lock_wait_timeout = 1");
  mysqlpp::Query query = waiter.query();
  // A statement of megabytes of rows is named by its first 300 characters.
  const std::string long_select = "select v from held where v <> " + std::string(400, '7');
  const struct {
    const char* routine;
    std::function<void(const std::string&)> run;
    std::string statement;
    std::string named;
  } cases[] = {
      {"exec", [&](const std::string& s) { exec_statement(query, s); },
       "insert into held values (2)", "insert into held values (2)"},
      {"exec on a connection", [&](const std::string& s) { exec_statement(waiter, s); },
       "delete from held", "delete from held"},
      {"execute", [&](const std::string& s) { execute_statement(query, s); },
       "update held set v = 3", "update held set v = 3"},
      {"store", [&](const std::string& s) { store_statement(query, s); }, "select v from held",
       "select v from held"},
      {"store on a connection", [&](const std::string& s) { store_statement(waiter, s); },
       long_select, long_select.substr(0, 300) + " ..."},
      // A streamed read waits before its first row.
      {"use", [&](const std::string& s) { use_statement(query, s); },
       "select v from held order by v", "select v from held order by v"},
  };
  for (const auto& c : cases) {
    try {
      c.run(c.statement);
      ADD_FAILURE() << c.routine << ": the statement must give up waiting";
    } catch (const mysqlpp::BadQuery& e) {
      EXPECT_EQ(e.errnum(), ER_LOCK_WAIT_TIMEOUT) << c.routine;
      EXPECT_EQ(std::string(e.what()),
                "Lock wait timeout exceeded; try restarting transaction (the statement that "
                "waited: " + c.named + ")")
          << c.routine;
    }
  }
  qt::query_rows(holder, "unlock tables");

  // Any other failure is raised as the server gave it.
  try {
    exec_statement(query, "select nothing from held");
    ADD_FAILURE() << "the statement must fail";
  } catch (const mysqlpp::BadQuery& e) {
    EXPECT_EQ(e.errnum(), ER_BAD_FIELD_ERROR);
    EXPECT_EQ(std::string(e.what()).find("waited"), std::string::npos) << e.what();
  }
  EXPECT_EQ(lock_wait_text("Duplicate entry '1'", ER_DUP_ENTRY, "insert into held values (1)"),
            "Duplicate entry '1'");
}

TEST(DatabaseNames, KeysOfANewControlTableAreComparedAsTheServerComparesThem) {
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  // Under the server's default collation (latin1_swedish_ci on the test server, as on a server
  // set up without one) "É" is "E", letter case is folded and trailing blanks do not count.
  // Which lines of a control file hold a name, or a key that ends in a suffix, as the comparison
  // of its lines finds them.
  const auto among = [&](const std::vector<std::string>& keys, const std::string& name,
                         const std::string& suffix) {
    std::vector<ControlEntry> lines;
    for (const std::string& key : keys) {
      lines.push_back({key, "x", static_cast<int>(lines.size()) + 1});
    }
    const ControlLineComparison c = compare_control_lines(
        conn, lines, created_control_table(),
        name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name}, suffix);
    std::vector<bool> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      found.push_back(c.name_of[i].has_value() || c.ends_in_suffix[i]);
    }
    return found;
  };
  const std::vector<std::string> keys = {"ed database", "ED Database  ", "ed databas\xC3\x89",
                                         " ed database", "ed database\t", "ed databases"};
  EXPECT_EQ(among(keys, "ED database", ""),
            (std::vector<bool>{true, true, true, false, false, false}));
  const std::vector<std::string> more = {"Ombrel Pop Database ", "risk database micro", "x"};
  EXPECT_EQ(among(more, "", "database"), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(among({}, "ED database", "").empty());

  // Names fold as the server folds them, trailing blanks dropped.
  EXPECT_EQ(server_folded(conn, {"Quav_Out  ", "QUAV_\xC3\x84"}),
            (std::vector<std::string>{"quav_out", "quav_\xC3\xA4"}));
}

}  // namespace
}  // namespace quav
