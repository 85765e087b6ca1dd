// How long a session of the programs waits for a lock, and statements whose failure after such a
// wait names them.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

namespace quav {

// Seconds a session waits for a lock that another session holds (a table's metadata or table lock,
// an InnoDB row lock) before its statement fails. The server's own default for metadata is a day,
// so a run blocked by another run or a forgotten session would hang silently; a minute outlasts
// the short statements of another run. An "init-command" in the [client] section of the option
// files runs after the programs' own and may set other waits (the tests set a few seconds so).
constexpr int kLockWaitSeconds = 60;

// The statement that every connection of the programs runs first: both waits for the session.
std::string lock_wait_init();

// Whether a statement's error number says that it gave up waiting for a lock.
bool lock_wait_timed_out(int errnum);

// Whether a statement's error number says that the server chose its session as the victim of a
// deadlock (two sessions each waiting for a lock the other holds) and took back the session's
// whole transaction, every row written in it before the statement included.
bool deadlock_victim(int errnum);

// The server's text of a failed statement, with " (the statement that waited: <statement>)" after
// it when the statement gave up waiting for a lock or was a deadlock's victim; else the text as it
// is. A statement longer than 300 characters is named by its first 300. For writers that speak to
// the client library directly.
std::string lock_wait_text(const std::string& what, int errnum, const std::string& statement);

// The wrapper's exception of a failed statement, with the statement named as lock_wait_text
// names it.
mysqlpp::BadQuery named_failure(const mysqlpp::BadQuery& e, const std::string& statement);

// Runs `run` (one statement on the wrapper) and returns what it returns; a statement that gave up
// waiting for a lock, or was a deadlock's victim, raises the wrapper's exception with `statement`
// named. A writer that sends many rows in one statement names it by its first row and its number
// of rows (describe_rows).
template <typename Run>
auto naming_statement(const std::string& statement, Run&& run) -> decltype(run()) {
  try {
    return run();
  } catch (const mysqlpp::BadQuery& e) {
    if (lock_wait_timed_out(e.errnum()) || deadlock_victim(e.errnum())) {
      throw named_failure(e, statement);
    }
    throw;
  }
}

// Runs `statement` on `query`, or on a query of its own of `conn`, raising the wrapper's
// exception as query.exec, execute, store and use do, except that a statement that gave up
// waiting for a lock raises it with the statement named after the server's text, so that the
// message says which table was held. Every statement of the programs on a table goes through
// these (or naming_statement).
void exec_statement(mysqlpp::Query& query, const std::string& statement);
void exec_statement(mysqlpp::Connection& conn, const std::string& statement);
mysqlpp::SimpleResult execute_statement(mysqlpp::Query& query, const std::string& statement);
mysqlpp::StoreQueryResult store_statement(mysqlpp::Query& query, const std::string& statement);
mysqlpp::StoreQueryResult store_statement(mysqlpp::Connection& conn, const std::string& statement);
// A streamed read: the server waits for the lock before it sends the first row, so it is the
// statement, not a fetch, that gives up.
mysqlpp::UseQueryResult use_statement(mysqlpp::Query& query, const std::string& statement);

}  // namespace quav
