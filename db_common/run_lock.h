// One run per output database: the server lock that a run holds on the name of the database it
// replaces, so that a second run on it is refused instead of dropping the tables the first one
// writes or waiting behind its locks; and the same for a table that a run writes into a database
// it otherwise only reads.
#pragma once

#include <string>

namespace mysqlpp { class Connection; }

namespace quav {

// How long a claim waits for another session's lock on the name before refusing the run. A run
// that ends, or is killed, gives its lock back only once the server has closed its session and
// rolled back its open transaction, which takes a moment after the process is gone (half a second
// was seen); a rerun started at once waits that moment out. A run that is still going holds its
// lock for minutes to hours, so a second run is refused after this wait.
constexpr int kRunLockWaitSeconds = 5;

// Takes the server's lock on the name of output database `name` for the session of `conn`, which
// holds it until the connection ends (a reconnect gives it back, a change of the session's default
// database keeps it, and the session is not closed for being idle: kLongIdleSession). The three
// programs share the lock, so that no two runs of any of them replace one database at once; names
// are compared as the server compares database names. Returns whether the session holds the lock,
// waiting kRunLockWaitSeconds for it at most; raises the wrapper's exception when the server
// cannot say.
bool claim_output_database(mysqlpp::Connection& conn, const std::string& name);

// As claim_output_database, for the table `table` (a name the program writes, in one letter case)
// of database `database`: a run that rebuilds a table of its input database holds it so, and a
// second run that would rebuild the same table while the first reads it is refused. A session may
// hold several such locks beside its database's.
bool claim_output_table(mysqlpp::Connection& conn, const std::string& database,
                        const std::string& table);

}  // namespace quav
