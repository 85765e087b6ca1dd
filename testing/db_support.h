// What database tests share: connections to the throwaway server, scratch databases and SQL
// fixtures.
#pragma once

#include <mysql++/mysql++.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db_connect.h"
#include "program_runner.h"
#include "table_reads.h"

namespace quav::testing {

// A database name no other test of this run uses: the prefix, the process id and a counter.
std::string unique_db_name(const std::string& prefix);

// Connects as the test user (MYSQL_USER / MYSQL_PASSWORD, server found through MYSQL_HOME) to
// `database`, or to none when it is empty. Linking this library points the test process, and the
// programs it runs, at one of the build's throwaway servers as its test user, whatever the shell
// exports: MYSQL_HOME, MYSQL_USER and MYSQL_PASSWORD are set, the client library's other server and
// option-file variables cleared, and HOME is a directory of the build without an option file.
void connect(mysqlpp::Connection& conn, const std::string& database = "");

// Runs a script of statements separated by ";" at the end of a line; "--" lines are comments.
void exec_script(mysqlpp::Connection& conn, const std::string& sql);
void exec_script_file(mysqlpp::Connection& conn, const std::string& path);

// Every row of a query, each field as text ("NULL" for NULL).
std::vector<std::vector<std::string>> query_rows(mysqlpp::Connection& conn, const std::string& sql);
// The single value of a query that returns one row of one column.
std::string query_value(mysqlpp::Connection& conn, const std::string& sql);

bool database_exists(mysqlpp::Connection& conn, const std::string& name);

// Every table of database `db` (views left out), in name order, as {name, row count, checksum of
// its rows}: for a test that a refused run left every previous table as it was.
std::vector<std::vector<std::string>> table_checksums(mysqlpp::Connection& conn,
                                                      const std::string& db);

// Whether the test's registration put it on the server that tells table names apart by case
// (quav_add_db_test ... CASE_SENSITIVE_NAMES, whose QUAV_TEST_DB_HOME points MYSQL_HOME at that
// server), rather than on the usual one, which folds them: a test that checks the two settings
// takes its branch from here, not from the server it meets, so that a server of the wrong setting
// fails it.
bool registered_for_case_sensitive_names();

// Stops the server of a test registered RESTARTABLE (quav_add_db_test) and starts it again on its
// data, as a server restarts under its clients' sessions, which it closes; raises for any other
// server.
void restart_server();

// Every statement that the sessions of `user` sent, in the order the server logged them: on the
// server of tests registered with GENERAL_LOG (quav_add_db_test), which logs every statement.
std::vector<std::string> logged_statements(mysqlpp::Connection& conn, const std::string& user);

// The declared reads of `reads` that no statement of `statements` makes, each as "table.column"
// (as "table" for a read of no column): a statement makes a read when it names the table and the
// column as whole words, in any letter case, and is not the check of the reads before the drop
// (kReadCheckMark). For a test that a program reads every column it declares.
std::vector<std::string> unused_reads(const std::vector<std::string>& statements,
                                      const std::vector<TableRead>& reads);

// Grants `account` the SELECT privilege on exactly the columns of `reads` in `database` (the
// table's name as the database spells it), and on the whole table for a read of no column: for a
// test that a program reads nothing it does not declare, since the server refuses every other
// read of such a user.
void grant_reads(mysqlpp::Connection& conn, const std::string& account,
                 const std::string& database, const std::vector<TableRead>& reads);

// The environment of a program under test whose sessions wait at most `seconds` for a lock, so
// that a test of a wait takes seconds: writes `dir`/my.cnf with the [client] section of the test
// server's option file and an init-command, which runs after the programs' own (MYSQL_HOME=dir,
// made when missing).
EnvChanges lock_wait_env(const std::string& dir, int seconds);

// A database created for one test and dropped when it ends.
class ScratchDb {
 public:
  explicit ScratchDb(const std::string& prefix);
  ~ScratchDb();
  ScratchDb(const ScratchDb&) = delete;
  ScratchDb& operator=(const ScratchDb&) = delete;

  const std::string& name() const { return name_; }
  mysqlpp::Connection& conn() { return conn_; }

 private:
  std::string name_;
  mysqlpp::Connection conn_{true};
};

// A user of the server made for one test, with a password and no grant, dropped with its grants
// when the test ends: for a program run as a user who lacks some rights.
class ScratchUser {
 public:
  explicit ScratchUser(const std::string& prefix);
  ~ScratchUser();
  ScratchUser(const ScratchUser&) = delete;
  ScratchUser& operator=(const ScratchUser&) = delete;

  const std::string& name() const { return name_; }
  // 'name'@'localhost', as grant and revoke statements name it.
  std::string account() const { return "'" + name_ + "'@'localhost'"; }
  // The environment of a program that logs in as this user.
  EnvChanges login() const;
  // Its credentials, for a connection of the test's own as this user.
  DbCredentials credentials() const { return {name_, password_}; }

 private:
  std::string name_;
  std::string password_;  // drawn for this user
  mysqlpp::Connection conn_{true};
};

// Drops the named databases when it goes out of scope (for databases a program under test creates).
class DropOnExit {
 public:
  explicit DropOnExit(std::vector<std::string> names) : names_(std::move(names)) {}
  ~DropOnExit();
  DropOnExit(const DropOnExit&) = delete;
  DropOnExit& operator=(const DropOnExit&) = delete;

 private:
  std::vector<std::string> names_;
};

// A MYSQL_HOME for the test server whose option file also runs `init_command` at the start of
// every session: a session setting (sql_mode, default_storage_engine, lock_wait_timeout) for a
// program run with env(), or for the connections the test process makes while use_here() is in
// force, without a change to the server's global settings that tests running alongside would meet.
class SessionOptions {
 public:
  explicit SessionOptions(const std::string& init_command);
  ~SessionOptions();
  SessionOptions(const SessionOptions&) = delete;
  SessionOptions& operator=(const SessionOptions&) = delete;

  EnvChanges env() const { return {{"MYSQL_HOME", home_}}; }
  // Points the test process's own connections at the option file until the object is gone. The
  // client library looks for the option files once, when the process makes its first connection:
  // call this before it.
  void use_here();

 private:
  std::string home_;
  std::optional<std::string> previous_;  // MYSQL_HOME before use_here()
  bool in_use_ = false;
};

// Another session that makes a session of some database the victim of a deadlock, as a user's
// session beside a run may. It first writes a few thousand rows in a transaction of its own (the
// server ends a deadlock by taking back the transaction that wrote less), then takes with hold()
// a lock that the victim is to wait for; once a session of the victim's database waits, close()
// asks for a lock that session holds. The transaction is rolled back at the end.
class DeadlockMaker {
 public:
  // Connects to `database`, where it keeps the rows that weigh its transaction down.
  explicit DeadlockMaker(const std::string& database);
  ~DeadlockMaker();
  DeadlockMaker(const DeadlockMaker&) = delete;
  DeadlockMaker& operator=(const DeadlockMaker&) = delete;

  // Runs `statement` in the transaction, e.g. an insert of a row that the victim will insert too.
  void hold(const std::string& statement);
  // Waits (up to 30 s) until another session attached to `victim_database` has been waiting in a
  // statement for a moment, then runs `statement`, which waits for a lock that session holds, until
  // the server has ended the deadlock. False when no session came to wait.
  bool close(const std::string& victim_database, const std::string& statement);
  void rollback();

 private:
  mysqlpp::Connection conn_{true};
};

// Sets a global server variable (one the session cannot set, such as max_allowed_packet) and sets
// it back when it goes out of scope. Sessions take it when they connect, so a test connects what
// it needs and then calls restore(), to keep the change from tests running alongside.
class GlobalSetting {
 public:
  GlobalSetting(const std::string& variable, const std::string& value);
  ~GlobalSetting();
  GlobalSetting(const GlobalSetting&) = delete;
  GlobalSetting& operator=(const GlobalSetting&) = delete;
  void restore();

 private:
  mysqlpp::Connection conn_{true};
  std::string variable_;
  std::string previous_;
  bool restored_ = false;
};

}  // namespace quav::testing
