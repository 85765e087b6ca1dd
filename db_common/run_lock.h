// One run per output database: the server lock that a run holds on the name of the database it
// replaces, so that a second run on it is refused instead of dropping the tables the first one
// writes or waiting behind its locks; and the same for a table that a run writes into a database
// it otherwise only reads, which runs of other programs may read at the same time. A database, or
// a table, that one run replaces and others read is shared through reader locks beside its own.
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

// ---- a database or table that one run rebuilds and others read ----
//
// The server's named locks are exclusive, and a run cannot list the names another session holds,
// so readers share a database or a table through a fixed set of reader locks beside its own lock
// (claim_output_database's or claim_output_table's): a reader takes the own lock for a moment,
// takes the first free reader lock, and gives the own lock back; a rebuild takes the own lock for
// its whole run, marks it as a rebuild's with a further lock, and then finds every reader lock
// free. Readers never wait for each other; a reader cannot start while a rebuild holds it, nor a
// rebuild while a reader does, whichever came first.

// Reader locks per database or table: at most as many runs may read one at once, and fewer where
// the server's connections serve fewer (readers_admitted).
constexpr int kTableReaderLocks = 32;

// The runs that may read one database or table at once, each holding `run_connections`
// connections to the server at once (connection_reserve.h): as many as the connections the
// server gives the session's user serve (max_connections, or the user's max_user_connections
// where that is lower), at most kTableReaderLocks, and at least one, which the run's reserve then
// refuses when it cannot be served. Raises the wrapper's exception.
int readers_admitted(mysqlpp::Connection& conn, int run_connections);

enum class TableClaimState {
  kHeld,            // the claim is the session's until it is given back or the session ends
  kRebuilt,         // another session holds the own lock as a run that rebuilds it
  kLocked,          // another session holds the own lock, not known to be a rebuild's claim
  kRead,            // another session holds a reader lock: a run that reads it
  kTooManyReaders,  // every reader lock is taken
};

struct TableClaim {
  TableClaimState state = TableClaimState::kHeld;
  long long other = 0;       // the server's connection id of the session in the way, when known
  std::string reader_lock;   // the reader lock held, empty for a rebuild's claim
  bool of_database = false;  // a claim on a whole database, else on a table of one
  int readers = 0;           // kTooManyReaders: the runs admitted to read at once
};

// How a refused claim names the session in the way (the claim's state is neither kHeld nor
// kTooManyReaders), e.g. "claimed by server connection 12 (as a run that replaces it claims
// it)": its connection, and the kind of claim it holds, with the programs that take such a claim.
// Any client may take the server's locks of these names, so the holder is named only as far as
// the locks tell (`show processlist` says whose the connection is), never as a program's run.
std::string claim_holder(const TableClaim& refused);

// For a run that rebuilds `table` of `database`: the table's own lock, as claim_output_table
// takes it, and then no reader. A reader lock still held is waited for within the claim's
// kRunLockWaitSeconds, so that a reader whose run has just ended does not refuse the rebuild.
// Raises the wrapper's exception when the server cannot say.
TableClaim claim_table_to_rebuild(mysqlpp::Connection& conn, const std::string& database,
                                  const std::string& table);

// For a run that reads `table` of `database` and must not meet it half rebuilt: a reader lock,
// taken while the table's own lock is held for a moment (waiting kRunLockWaitSeconds for it at
// most), one of the first readers_admitted(conn, run_connections). Raises the wrapper's exception
// when the server cannot say.
TableClaim claim_table_to_read(mysqlpp::Connection& conn, const std::string& database,
                               const std::string& table, int run_connections = 1);

// The same for a whole database that a run replaces while others read it: its own lock is the one
// claim_output_database takes, so a rebuild's claim is also the run's lock on its output.
TableClaim claim_database_to_rebuild(mysqlpp::Connection& conn, const std::string& database);
TableClaim claim_database_to_read(mysqlpp::Connection& conn, const std::string& database,
                                  int run_connections = 1);

// After claim_output_database refused `name`: the session that holds the lock, as far as the
// server tells, for claim_holder (kRebuilt or kLocked, `other` 0 when the lock has been let go
// since). Raises the wrapper's exception.
TableClaim output_database_refusal(mysqlpp::Connection& conn, const std::string& name);

// Gives a reader's claim back once the run has read the table or database for the last time, so
// that a rebuild may start while the run goes on; nothing for any other claim. Raises the
// wrapper's exception.
void give_back_table_claim(mysqlpp::Connection& conn, TableClaim& held);

}  // namespace quav
