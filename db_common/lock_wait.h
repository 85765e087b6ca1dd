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

// Execute and store `statement` on `query`, raising the wrapper's exception as query.exec and
// query.store do, except that a statement that gave up waiting for a lock raises it with the
// statement named after the server's text, so that the message says which table was held.
void exec_statement(mysqlpp::Query& query, const std::string& statement);
mysqlpp::StoreQueryResult store_statement(mysqlpp::Query& query, const std::string& statement);

}  // namespace quav
