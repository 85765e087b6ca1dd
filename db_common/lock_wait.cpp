// How long a session of the programs waits for a lock, and statements whose failure after such a
// wait names them.
#include "lock_wait.h"

#include <mysqld_error.h>

namespace quav {

namespace {

// A statement named in a message is cut here: a multi-row statement may be megabytes long.
constexpr std::size_t kNamedStatementLimit = 300;

[[noreturn]] void raise_named(const mysqlpp::BadQuery& e, const std::string& statement) {
  std::string named = std::string(e.what()) + " (the statement that waited: ";
  if (statement.size() > kNamedStatementLimit) {
    named += statement.substr(0, kNamedStatementLimit) + " ...";
  } else {
    named += statement;
  }
  throw mysqlpp::BadQuery(named + ")", e.errnum());
}

}  // namespace

std::string lock_wait_init() {
  const std::string seconds = std::to_string(kLockWaitSeconds);
  return "set session lock_wait_timeout = " + seconds + ", innodb_lock_wait_timeout = " + seconds;
}

bool lock_wait_timed_out(int errnum) { return errnum == ER_LOCK_WAIT_TIMEOUT; }

void exec_statement(mysqlpp::Query& query, const std::string& statement) {
  try {
    query.exec(statement);
  } catch (const mysqlpp::BadQuery& e) {
    if (lock_wait_timed_out(e.errnum())) raise_named(e, statement);
    throw;
  }
}

mysqlpp::StoreQueryResult store_statement(mysqlpp::Query& query, const std::string& statement) {
  try {
    return query.store(statement);
  } catch (const mysqlpp::BadQuery& e) {
    if (lock_wait_timed_out(e.errnum())) raise_named(e, statement);
    throw;
  }
}

}  // namespace quav
