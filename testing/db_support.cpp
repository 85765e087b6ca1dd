// What database tests share: connections to the throwaway server, scratch databases and SQL
// fixtures.
#include "db_support.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "table_rights.h"
#include "wait_until.h"

namespace quav::testing {

namespace {

// The throwaway server that the test's registration names (QUAV_TEST_DB_HOME, see
// QuavTesting.cmake), or the first one; never one the environment names otherwise.
const char* registered_server() {
  const char* registered = std::getenv("QUAV_TEST_DB_HOME");
  if (registered == nullptr) return QUAV_TEST_DB_DIR;
  for (const char* dir : {QUAV_TEST_DB_DIR, QUAV_TEST_DB_ROLLBACK_DIR,
                          QUAV_TEST_DB_CASE_SENSITIVE_DIR, QUAV_TEST_DB_GENERAL_LOG_DIR,
                          QUAV_TEST_DB_RESTARTABLE_DIR}) {
    if (std::string(registered) == dir) return dir;
  }
  throw std::runtime_error(std::string("QUAV_TEST_DB_HOME names no server of this build: ") +
                           registered);
}

// Points the test process, and every program it runs, at the throwaway server of this build as
// its test user, whatever the user's shell exports for a server of their own: the client library
// would take the server from MYSQL_HOST, MYSQL_TCP_PORT, MYSQL_UNIX_PORT or MARIADB_UNIX_PORT,
// the password from MYSQL_PWD, and read MARIADB_HOME's my.cnf and ~/.my.cnf after the test
// server's option file (the later file wins). HOME is a directory of the build that holds no
// option file; the test server's my.cnf names its socket, host and protocol, over any that the
// machine's own option files (/etc/mysql) name.
const bool g_environment_set = [] {
  setenv("MYSQL_HOME", registered_server(), 1);
  setenv("MYSQL_USER", QUAV_TEST_DB_USER, 1);
  setenv("MYSQL_PASSWORD", QUAV_TEST_DB_PASSWORD, 1);
  for (const char* name : {"MYSQL_PWD", "MYSQL_HOST", "MYSQL_TCP_PORT", "MYSQL_UNIX_PORT",
                           "MARIADB_UNIX_PORT", "MARIADB_HOME"}) {
    unsetenv(name);
  }
  std::filesystem::create_directories(QUAV_TEST_HOME);
  setenv("HOME", QUAV_TEST_HOME, 1);
  return true;
}();

std::string env_or_throw(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set for the test");
  return value;
}

std::string backquote(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

}  // namespace

std::string unique_db_name(const std::string& prefix) {
  static std::atomic<int> counter{0};
  return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

void connect(mysqlpp::Connection& conn, const std::string& database) {
  if (conn.connected()) conn.disconnect();
  conn.set_option(new mysqlpp::ReadDefaultGroupOption("client"));
  const std::string user = env_or_throw("MYSQL_USER");
  const std::string password = env_or_throw("MYSQL_PASSWORD");
  conn.connect(database.empty() ? nullptr : database.c_str(), "", user.c_str(), password.c_str(),
               3306);
}

void exec_script(mysqlpp::Connection& conn, const std::string& sql) {
  std::istringstream in(sql);
  std::string line, statement;
  mysqlpp::Query query = conn.query();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    statement += line + "\n";
    const auto last = line.find_last_not_of(" \t");
    if (line[last] == ';') {
      statement.erase(statement.find_last_of(';'));
      query.exec(statement);
      statement.clear();
    }
  }
  if (statement.find_first_not_of(" \t\n") != std::string::npos) query.exec(statement);
}

void exec_script_file(mysqlpp::Connection& conn, const std::string& path) {
  exec_script(conn, read_file(path));
}

std::vector<std::vector<std::string>> query_rows(mysqlpp::Connection& conn,
                                                 const std::string& sql) {
  mysqlpp::Query query = conn.query();
  mysqlpp::StoreQueryResult result = query.store(sql);
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < result.num_rows(); ++i) {
    std::vector<std::string> row;
    for (std::size_t j = 0; j < result.num_fields(); ++j) {
      const mysqlpp::String& field = result[i][j];
      row.push_back(field.is_null() ? "NULL" : std::string(field.data(), field.length()));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string query_value(mysqlpp::Connection& conn, const std::string& sql) {
  auto rows = query_rows(conn, sql);
  if (rows.size() != 1 || rows[0].size() != 1) {
    throw std::runtime_error("expected one value from: " + sql);
  }
  return rows[0][0];
}

bool database_exists(mysqlpp::Connection& conn, const std::string& name) {
  mysqlpp::Query query = conn.query();
  std::string escaped;
  query.escape_string(&escaped, name.data(), name.size());
  return query.store("select 1 from information_schema.schemata where schema_name = '" + escaped +
                     "'")
             .num_rows() == 1;
}

std::vector<std::vector<std::string>> table_checksums(mysqlpp::Connection& conn,
                                                      const std::string& db) {
  mysqlpp::Query query = conn.query();
  std::string escaped;
  query.escape_string(&escaped, db.data(), db.size());
  std::vector<std::vector<std::string>> tables;
  for (const auto& row :
       query_rows(conn, "select table_name from information_schema.tables where table_schema = '" +
                            escaped + "' and table_type = 'BASE TABLE' order by table_name")) {
    const std::string table = backquote(db) + "." + backquote(row[0]);
    tables.push_back({row[0], query_value(conn, "select count(*) from " + table),
                      query_rows(conn, "checksum table " + table).at(0).at(1)});
  }
  return tables;
}

bool registered_for_case_sensitive_names() {
  const char* home = std::getenv("MYSQL_HOME");
  return home != nullptr && std::string(home) == QUAV_TEST_DB_CASE_SENSITIVE_DIR;
}

void restart_server() {
  const char* home = std::getenv("MYSQL_HOME");
  if (home == nullptr || std::string(home) != QUAV_TEST_DB_RESTARTABLE_DIR) {
    throw std::runtime_error("only the server of tests registered RESTARTABLE is restarted");
  }
  const ProgramRun restart = run_program(QUAV_TEST_DB_SERVER_SCRIPT, {"restart", home});
  if (restart.status != 0) throw std::runtime_error("the server did not restart: " + restart.err);
}

std::vector<std::string> logged_statements(mysqlpp::Connection& conn, const std::string& user) {
  // The log names the account of each statement "user[user] @ host [address]".
  std::string pattern;
  for (char c : user + "[" + user + "] @ ") {
    if (c == '_' || c == '%' || c == '\\') pattern += '\\';
    pattern += c;
  }
  mysqlpp::Query query = conn.query();
  std::string escaped;
  query.escape_string(&escaped, pattern.data(), pattern.size());
  std::vector<std::string> statements;
  for (const auto& row : query_rows(
           conn, "select argument from mysql.general_log where command_type in ('Query', "
                 "'Execute') and user_host like '" + escaped + "%' order by event_time")) {
    statements.push_back(row.at(0));
  }
  return statements;
}

namespace {

// Whether `text` holds `word` whole, without regard to ASCII letter case.
bool holds_word(const std::string& text, const std::string& word) {
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string t = lower(text);
  const std::string w = lower(word);
  const auto part_of_name = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  for (auto at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
    const bool starts = at == 0 || !part_of_name(t[at - 1]);
    const bool ends = at + w.size() == t.size() || !part_of_name(t[at + w.size()]);
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> unused_reads(const std::vector<std::string>& statements,
                                      const std::vector<TableRead>& reads) {
  std::vector<std::string> unused;
  for (const TableRead& read : reads) {
    std::vector<std::string> names = read.columns;
    if (names.empty()) names.push_back("");
    for (const std::string& column : names) {
      bool used = false;
      for (const std::string& statement : statements) {
        if (statement.rfind(kReadCheckMark, 0) == 0) continue;
        if (holds_word(statement, read.table) && (column.empty() || holds_word(statement, column))) {
          used = true;
          break;
        }
      }
      if (!used) unused.push_back(column.empty() ? read.table : read.table + "." + column);
    }
  }
  return unused;
}

void grant_reads(mysqlpp::Connection& conn, const std::string& account,
                 const std::string& database, const std::vector<TableRead>& reads) {
  for (const TableRead& read : reads) {
    std::string columns;
    for (const std::string& column : read.columns) {
      columns += (columns.empty() ? "" : ", ") + backquote(column);
    }
    conn.query().exec("grant select" + (columns.empty() ? "" : " (" + columns + ")") + " on " +
                      backquote(database) + "." + backquote(read.table) + " to " + account);
  }
}

EnvChanges lock_wait_env(const std::string& dir, int seconds) {
  const std::string wait = std::to_string(seconds);
  std::filesystem::create_directories(dir);
  write_file(dir + "/my.cnf",
             read_file(env_or_throw("MYSQL_HOME") + "/my.cnf") +
                 "\ninit-command=set session lock_wait_timeout = " + wait +
                 ", innodb_lock_wait_timeout = " + wait + "\n");
  return {{"MYSQL_HOME", dir}};
}

ScratchDb::ScratchDb(const std::string& prefix) : name_(unique_db_name(prefix)) {
  connect(conn_);
  conn_.query().exec("create database " + backquote(name_));
  connect(conn_, name_);
}

ScratchDb::~ScratchDb() {
  try {
    conn_.query().exec("drop database if exists " + backquote(name_));
  } catch (const std::exception&) {
    // A failed clean-up of a throwaway server must not mask the test's own result.
  }
}

namespace {
// A password drawn for one user, of letters and digits only, so that it needs no quoting.
std::string drawn_password() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string password;
  for (int i = 0; i < 24; ++i) password += kChars[pick(device)];
  return password;
}
}  // namespace

ScratchUser::ScratchUser(const std::string& prefix)
    : name_(unique_db_name(prefix)), password_(drawn_password()) {
  connect(conn_);
  // Kept out of a server's log of statements, which would hold the password in the clear.
  conn_.query().exec("set session sql_log_off = 1");
  conn_.query().exec("create user " + account() + " identified by '" + password_ + "'");
}

ScratchUser::~ScratchUser() {
  try {
    conn_.query().exec("drop user if exists " + account());
  } catch (const std::exception&) {
    // A failed clean-up of a throwaway server must not mask the test's own result.
  }
}

EnvChanges ScratchUser::login() const {
  return {{"MYSQL_USER", name_}, {"MYSQL_PASSWORD", password_}};
}

DropOnExit::~DropOnExit() {
  try {
    mysqlpp::Connection conn(true);
    connect(conn);
    for (const auto& name : names_) conn.query().exec("drop database if exists " + backquote(name));
  } catch (const std::exception&) {
  }
}

SessionOptions::SessionOptions(const std::string& init_command) : home_(make_temp_dir("home")) {
  const std::string options = read_file(env_or_throw("MYSQL_HOME") + "/my.cnf");
  write_file(home_ + "/my.cnf", options + (options.empty() || options.back() == '\n' ? "" : "\n") +
                                    "init-command=" + init_command + "\n");
}

SessionOptions::~SessionOptions() {
  if (in_use_) {
    if (previous_) {
      setenv("MYSQL_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("MYSQL_HOME");
    }
  }
  std::remove((home_ + "/my.cnf").c_str());
  rmdir(home_.c_str());
}

void SessionOptions::use_here() {
  if (in_use_) return;
  if (const char* home = std::getenv("MYSQL_HOME")) previous_ = home;
  setenv("MYSQL_HOME", home_.c_str(), 1);
  in_use_ = true;
}

DeadlockMaker::DeadlockMaker(const std::string& database) {
  connect(conn_, database);
  mysqlpp::Query query = conn_.query();
  query.exec("create table if not exists deadlock_weight (n int not null, primary key (n)) "
             "engine=InnoDB");
  query.exec("start transaction");
  query.exec("insert into deadlock_weight select seq from seq_1_to_5000");
}

DeadlockMaker::~DeadlockMaker() {
  try {
    rollback();
  } catch (const std::exception&) {
  }
}

void DeadlockMaker::hold(const std::string& statement) { conn_.query().exec(statement); }

bool DeadlockMaker::close(const std::string& victim_database, const std::string& statement) {
  std::string escaped;
  mysqlpp::Query query = conn_.query();
  query.escape_string(&escaped, victim_database.data(), victim_database.size());
  // A statement of these small tests that has run for a while waits for a lock. (The server's
  // table of InnoDB transactions is no help here: it is refreshed only when nobody has read it for
  // a tenth of a second, which tests polling it side by side never let happen.)
  const std::string waiting =
      "select count(*) from information_schema.processlist where db = '" + escaped +
      "' and id <> connection_id() and command <> 'Sleep' and time_ms > 300";
  if (!wait_until([&] { return query_value(conn_, waiting) != "0"; })) return false;
  query_rows(conn_, statement);
  return true;
}

void DeadlockMaker::rollback() { conn_.query().exec("rollback"); }

GlobalSetting::GlobalSetting(const std::string& variable, const std::string& value)
    : variable_(variable) {
  connect(conn_);
  previous_ = query_value(conn_, "select @@global." + variable_);
  conn_.query().exec("set global " + variable_ + " = " + value);
}

GlobalSetting::~GlobalSetting() {
  try {
    restore();
  } catch (const std::exception&) {
  }
}

void GlobalSetting::restore() {
  if (restored_) return;
  restored_ = true;
  mysqlpp::Query query = conn_.query();
  // A number goes back as a number: the server takes no text for a numeric variable.
  const bool number =
      !previous_.empty() && previous_.find_first_not_of("0123456789") == std::string::npos;
  std::string value = previous_;
  if (!number) {
    value.clear();
    query.escape_string(&value, previous_.data(), previous_.size());
    value = "'" + value + "'";
  }
  query.exec("set global " + variable_ + " = " + value);
}

}  // namespace quav::testing
