// How long a session of the programs waits for a lock, and statements whose failure after such a
// wait names them.
#include "lock_wait.h"

#include <mysqld_error.h>

namespace quav {

namespace {

// A statement named in a message is cut here: a multi-row statement may be megabytes long.
constexpr std::size_t kNamedStatementLimit = 300;

}  // namespace

// Sets both the metadata or table-lock wait and the InnoDB row-lock wait to kLockWaitSeconds. For
// 60 this gives "set session lock_wait_timeout = 60, innodb_lock_wait_timeout = 60".
std::string lock_wait_init() {
  const std::string seconds = std::to_string(kLockWaitSeconds);
  return "set session lock_wait_timeout = " + seconds + ", innodb_lock_wait_timeout = " + seconds;
}

bool lock_wait_timed_out(int errnum) { return errnum == ER_LOCK_WAIT_TIMEOUT; }

bool deadlock_victim(int errnum) { return errnum == ER_LOCK_DEADLOCK; }

// Any other error returns `what` unchanged. A 400-character statement is named by its first 300
// characters followed by " ...".
std::string lock_wait_text(const std::string& what, int errnum, const std::string& statement) {
  if (!lock_wait_timed_out(errnum) && !deadlock_victim(errnum)) return what;
  std::string named = what + " (the statement that waited: ";
  if (statement.size() > kNamedStatementLimit) {
    named += statement.substr(0, kNamedStatementLimit) + " ...";
  } else {
    named += statement;
  }
  return named + ")";
}

// The new exception keeps the server's error number, so callers that test errnum() after the
// rethrow see the same value.
mysqlpp::BadQuery named_failure(const mysqlpp::BadQuery& e, const std::string& statement) {
  return mysqlpp::BadQuery(lock_wait_text(e.what(), e.errnum(), statement), e.errnum());
}

// The lambda returns void, so naming_statement returns void here too.
void exec_statement(mysqlpp::Query& query, const std::string& statement) {
  naming_statement(statement, [&] { query.exec(statement); });
}

// Each call makes a fresh Query of `conn`, so no state from an earlier statement on another query
// is shared.
void exec_statement(mysqlpp::Connection& conn, const std::string& statement) {
  mysqlpp::Query query = conn.query();
  exec_statement(query, statement);
}

mysqlpp::SimpleResult execute_statement(mysqlpp::Query& query, const std::string& statement) {
  return naming_statement(statement, [&] { return query.execute(statement); });
}

mysqlpp::StoreQueryResult store_statement(mysqlpp::Query& query, const std::string& statement) {
  return naming_statement(statement, [&] { return query.store(statement); });
}

mysqlpp::StoreQueryResult store_statement(mysqlpp::Connection& conn, const std::string& statement) {
  mysqlpp::Query query = conn.query();
  return store_statement(query, statement);
}

// Only this call can time out on the lock, because the server waits before it sends the first row.
mysqlpp::UseQueryResult use_statement(mysqlpp::Query& query, const std::string& statement) {
  return naming_statement(statement, [&] { return query.use(statement); });
}

}  // namespace quav
