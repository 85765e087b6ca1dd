// Database credentials from the environment and connections made the way every program makes them.
#pragma once

#include <string>
#include <vector>

namespace mysqlpp { class Connection; }
typedef struct st_mysql MYSQL;

namespace quav {

class TableNames;

struct DbCredentials {
  std::string user;
  std::string password;
};

// Takes MYSQL_USER and MYSQL_PASSWORD whole. Returns 0, or 1 after printing the programs' message
// for the first variable that is not set.
int credentials_from_env(DbCredentials& credentials);

// Run by every connection of the programs once it is made, after any init-command of the option
// files: adds STRICT_ALL_TABLES to the session's mode, and takes nothing from it. Under the
// server's default mode a value that a column cannot hold (a text too long, a number out of range,
// a NULL for a not-null column) is refused only in a table with transactions; in one without
// (MyISAM, Aria, MEMORY) the second and later rows of a statement (a multi-row insert, an insert
// ... select, an update) are stored altered with a warning, and under a lenient mode every row is.
// With it every statement stores its rows as written or fails, whatever the engine and the mode.
inline constexpr const char* kStrictSession =
    "set session sql_mode = concat(@@sql_mode, ',STRICT_ALL_TABLES')";

// Run by every connection of the programs after kStrictSession: the session stays open however
// long it is idle, up to the longest idle time the server allows (a year). A run's connections
// wait idle while another of its connections works (a results connection, and the lock on its
// database that it holds for the run, during a load of hours on another); under the server's
// wait_timeout (8 hours by default, often minutes) the server would close them, give the run's
// lock to a second run and fail the run at its next statement. A run whose process ends closes
// its connections at once, so nothing is held longer than the run.
inline constexpr const char* kLongIdleSession = "set session wait_timeout = 31536000";

// Connects `conn` (made with exceptions on) to the default host as the given user, reading the
// client section of the option files, attached to `database` or, when it is empty, to none. The
// session waits for a lock at most kLockWaitSeconds (lock_wait.h), is strict (kStrictSession) and
// is not closed for being idle (kLongIdleSession).
// A connection of the run's reserve (connection_reserve.h), opened before the run replaced
// anything, is attached to `database` on its open session instead of being made anew.
// A refused connection raises the wrapper's exception.
void connect_to(mysqlpp::Connection& conn, const DbCredentials& credentials,
                const std::string& database);

// Connects a handle of the client library (from mysql_init) as connect_to connects a wrapper's
// connection, lock wait, strict mode and idle time included, with the library's non-blocking calls (*_start, *_cont) open to
// it. Options set on the handle before count, unless the option files say otherwise. Returns
// false when the connection cannot be made or made strict; mysql_error() then says why.
bool connect_nonblocking(MYSQL* mysql, const DbCredentials& credentials,
                         const std::string& database);

// The client library crashes on a statement sent over a connection that was never made, so every
// step checks its connections first: this raises the wrapper's exception ("Not connected to a
// database server") for a connection that is not connected.
void require_connected(mysqlpp::Connection& conn);

// The name of the database the connection is attached to; the wrapper's exception when it is not
// connected or attached to none.
std::string attached_database(mysqlpp::Connection& conn);

// Whether a statement's error number says that its connection is gone (the server went away or
// shut down, or the connection was killed), so that no further statement can be sent on it.
bool connection_lost(int errnum);

// Attaches `conn` to the input database `name` and prints `success`, or `error` followed by the
// server's text. Returns 0 / 1.
int open_input_database(mysqlpp::Connection& conn, const DbCredentials& credentials,
                        const std::string& name, const char* success, const char* error);

// The same, then looks `tables` (the run's input tables there) up into `found`, the lookup the
// rest of the run names them by, and refuses the database, with `error` and the reason, when it
// holds one of them under two spellings (table_names.h). Returns 0 / 1.
int open_input_database(mysqlpp::Connection& conn, const DbCredentials& credentials,
                        const std::string& name, const char* success, const char* error,
                        const std::vector<std::string>& tables, TableNames& found);

// Attaches `conn` to the chemical properties database `name`, whose tables `tables` the program
// reads, looked up into `found`; prints the outcome on standard error. Returns 0 / 1.
int open_chemical_properties_db(mysqlpp::Connection& conn, const DbCredentials& credentials,
                                const std::string& name, const std::vector<std::string>& tables,
                                TableNames& found);

}  // namespace quav
