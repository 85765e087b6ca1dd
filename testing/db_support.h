// What database tests share: connections to the throwaway server, scratch databases and SQL
// fixtures.
#pragma once

#include <mysql++/mysql++.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"

namespace quav::testing {

// A database name no other test of this run uses: the prefix, the process id and a counter.
std::string unique_db_name(const std::string& prefix);

// Connects as the test user (MYSQL_USER / MYSQL_PASSWORD, server found through MYSQL_HOME) to
// `database`, or to none when it is empty.
void connect(mysqlpp::Connection& conn, const std::string& database = "");

// Runs a script of statements separated by ";" at the end of a line; "--" lines are comments.
void exec_script(mysqlpp::Connection& conn, const std::string& sql);
void exec_script_file(mysqlpp::Connection& conn, const std::string& path);

// Every row of a query, each field as text ("NULL" for NULL).
std::vector<std::vector<std::string>> query_rows(mysqlpp::Connection& conn, const std::string& sql);
// The single value of a query that returns one row of one column.
std::string query_value(mysqlpp::Connection& conn, const std::string& sql);

bool database_exists(mysqlpp::Connection& conn, const std::string& name);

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
