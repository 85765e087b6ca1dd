// What database tests share: connections to the throwaway server, scratch databases, SQL fixtures
// and running a program as a user would.
#include "db_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quav::testing {

namespace {

// Points the test process, and every program it runs, at the throwaway server of this build,
// unless the environment already names a server.
const bool g_environment_set = [] {
  setenv("MYSQL_HOME", QUAV_TEST_DB_DIR, 0);
  setenv("MYSQL_USER", QUAV_TEST_DB_USER, 0);
  setenv("MYSQL_PASSWORD", QUAV_TEST_DB_PASSWORD, 0);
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

DropOnExit::~DropOnExit() {
  try {
    mysqlpp::Connection conn(true);
    connect(conn);
    for (const auto& name : names_) conn.query().exec("drop database if exists " + backquote(name));
  } catch (const std::exception&) {
  }
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input,
                       const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  const std::string dir = make_temp_dir("run");
  const std::string in_path = dir + "/stdin", out_path = dir + "/stdout",
                    err_path = dir + "/stderr";
  write_file(in_path, input);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ProgramRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(dir.c_str());
  return run;
}

std::string make_temp_dir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/quav-" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quav::testing
