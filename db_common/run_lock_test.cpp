// One run per output database: the lock on a database's name, as the server compares names, and a
// claim that waits a moment for a run that is ending; the lock on a table of a database; a table
// that runs read together while none rebuilds it; a lock that outlasts the server's idle time-out.
#include "run_lock.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
#include <unistd.h>

#include "db_connect.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

// `name` as the server still takes it for the same database: in capitals, with a trailing blank.
std::string same_to_the_server(const std::string& name) {
  std::string same = name + " ";
  for (char& c : same) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return same;
}

TEST(RunLock, OneRunPerOutputDatabaseAsTheServerComparesNames) {
  DbCredentials credentials;
  ASSERT_EQ(credentials_from_env(credentials), 0);
  mysqlpp::Connection first(true), second(true);
  connect_to(first, credentials, "");
  connect_to(second, credentials, "");
  const std::string name = qt::unique_db_name("Run_Lock");
  ASSERT_TRUE(claim_output_database(first, name));

  // The same database to the server; the claim waits for the holder before it gives up.
  const std::string same = same_to_the_server(name);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(claim_output_database(second, same));
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited.count(), kRunLockWaitSeconds - 0.1);
  EXPECT_LT(waited.count(), kRunLockWaitSeconds + 5.0);

  EXPECT_TRUE(claim_output_database(second, name + "_other"));

  // A run whose session ends while a claim waits gives the database over.
  std::thread ending([&first] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    first.disconnect();
  });
  EXPECT_TRUE(claim_output_database(second, name));
  ending.join();
}

TEST(RunLock, ATableOfADatabaseIsClaimedBesideTheDatabaseItself) {
  DbCredentials credentials;
  ASSERT_EQ(credentials_from_env(credentials), 0);
  mysqlpp::Connection first(true), second(true);
  connect_to(first, credentials, "");
  connect_to(second, credentials, "");
  const std::string name = qt::unique_db_name("Run_Table");
  // One session holds its output database and a table of its input database at once.
  ASSERT_TRUE(claim_output_database(first, name + "_out"));
  ASSERT_TRUE(claim_output_table(first, name, "per_results"));

  EXPECT_FALSE(claim_output_table(second, same_to_the_server(name), "per_results"));
  // Another table of the database, the same table of another database and the database's own
  // name are other locks.
  EXPECT_TRUE(claim_output_table(second, name, "other_results"));
  EXPECT_TRUE(claim_output_table(second, name + "_other", "per_results"));
  EXPECT_TRUE(claim_output_database(second, name));
}

// Connects each session as the programs connect theirs, to no database.
void connect_sessions(std::initializer_list<mysqlpp::Connection*> sessions) {
  DbCredentials credentials;
  ASSERT_EQ(credentials_from_env(credentials), 0);
  for (mysqlpp::Connection* session : sessions) connect_to(*session, credentials, "");
}

// The server's id of a session, as a claim in its way names it.
long long connection_id(mysqlpp::Connection& conn) {
  return std::stoll(qt::query_value(conn, "select connection_id()"));
}

TEST(RunLock, ReadersShareATableThatNoRebuildHolds) {
  mysqlpp::Connection reader1(true), reader2(true), rebuild(true), other(true);
  connect_sessions({&reader1, &reader2, &rebuild, &other});
  const std::string db = qt::unique_db_name("Run_Readers");
  const std::string same = same_to_the_server(db);

  // Two readers at once, neither waiting for the other.
  const auto started = std::chrono::steady_clock::now();
  TableClaim first = claim_table_to_read(reader1, db, "per_results");
  TableClaim second = claim_table_to_read(reader2, same, "per_results");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(first.state, TableClaimState::kHeld);
  EXPECT_EQ(second.state, TableClaimState::kHeld);
  EXPECT_NE(first.reader_lock, second.reader_lock);
  EXPECT_LT(took.count(), 1.0);

  // A rebuild is refused while either reads, naming one of them; the other table is free.
  const TableClaim refused = claim_table_to_rebuild(rebuild, same, "per_results");
  EXPECT_EQ(refused.state, TableClaimState::kRead);
  EXPECT_TRUE(refused.other == connection_id(reader1) || refused.other == connection_id(reader2))
      << refused.other;
  EXPECT_EQ(claim_table_to_rebuild(other, db, "other_results").state, TableClaimState::kHeld);

  // Once every reader has given it back, the rebuild holds the table, and a reader is refused,
  // naming it; a reader of the same table of another database is not.
  give_back_table_claim(reader1, first);
  give_back_table_claim(reader2, second);
  EXPECT_TRUE(second.reader_lock.empty());
  EXPECT_EQ(claim_table_to_rebuild(rebuild, db, "per_results").state, TableClaimState::kHeld);
  const TableClaim late = claim_table_to_read(reader1, db, "per_results");
  EXPECT_EQ(late.state, TableClaimState::kRebuilt);
  EXPECT_EQ(late.other, connection_id(rebuild));
  EXPECT_EQ(claim_table_to_read(reader2, db + "_other", "per_results").state,
            TableClaimState::kHeld);
}

TEST(RunLock, ARebuildWaitsAMomentForAReaderThatIsEnding) {
  mysqlpp::Connection reader(true), rebuild(true);
  connect_sessions({&reader, &rebuild});
  const std::string db = qt::unique_db_name("Run_Ending");
  ASSERT_EQ(claim_table_to_read(reader, db, "per_results").state, TableClaimState::kHeld);
  std::thread ending([&reader] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    reader.disconnect();
  });
  EXPECT_EQ(claim_table_to_rebuild(rebuild, db, "per_results").state, TableClaimState::kHeld);
  ending.join();
}

TEST(RunLock, AsManyReadersAsThereAreReaderLocks) {
  const std::string db = qt::unique_db_name("Run_Many");
  std::vector<std::unique_ptr<mysqlpp::Connection>> readers;
  std::vector<TableClaim> claims;
  for (int i = 0; i <= kTableReaderLocks; ++i) {
    readers.push_back(std::make_unique<mysqlpp::Connection>(true));
    connect_sessions({readers.back().get()});
    claims.push_back(claim_table_to_read(*readers.back(), db, "per_results"));
    EXPECT_EQ(claims.back().state,
              i < kTableReaderLocks ? TableClaimState::kHeld : TableClaimState::kTooManyReaders)
        << i;
  }
  // The reader refused holds nothing: a reader that has read for the last time makes room.
  give_back_table_claim(*readers.front(), claims.front());
  EXPECT_EQ(claim_table_to_read(*readers.back(), db, "per_results").state, TableClaimState::kHeld);
}

TEST(RunLock, NoMoreReadersThanTheUsersConnectionsServe) {
  // Runs that hold 4 connections each, of a user who may hold 10: two of them.
  const qt::ScratchUser user("run_readers");
  mysqlpp::Connection admin(true);
  qt::connect(admin);
  qt::exec_script(admin, "grant usage on *.* to " + user.account() +
                             " with max_user_connections 10");
  const std::string db = qt::unique_db_name("Run_Served");
  mysqlpp::Connection readers[3] = {mysqlpp::Connection(true), mysqlpp::Connection(true),
                                    mysqlpp::Connection(true)};
  for (auto& reader : readers) connect_to(reader, user.credentials(), "");
  EXPECT_EQ(readers_admitted(readers[0], 4), 2);
  EXPECT_EQ(claim_database_to_read(readers[0], db, 4).state, TableClaimState::kHeld);
  EXPECT_EQ(claim_database_to_read(readers[1], db, 4).state, TableClaimState::kHeld);
  const TableClaim third = claim_database_to_read(readers[2], db, 4);
  EXPECT_EQ(third.state, TableClaimState::kTooManyReaders);
  EXPECT_EQ(third.readers, 2);
  // A run that needs more than the user may hold is still admitted, for its reserve to refuse.
  EXPECT_EQ(readers_admitted(readers[0], 11), 1);
  // Where the server's own limit is the lower (300 connections on the test servers), it counts.
  EXPECT_EQ(readers_admitted(admin, 10), std::stoi(qt::query_value(admin,
                                                                   "select @@max_connections")) /
                                             10);
}

TEST(RunLock, ReadersShareADatabaseThatNoRebuildHoldsAndItsTablesAreClaimedApart) {
  mysqlpp::Connection reader1(true), reader2(true), rebuild(true), other(true);
  connect_sessions({&reader1, &reader2, &rebuild, &other});
  const std::string db = qt::unique_db_name("Run_DbReaders");
  TableClaim first = claim_database_to_read(reader1, db);
  TableClaim second = claim_database_to_read(reader2, same_to_the_server(db));
  EXPECT_EQ(first.state, TableClaimState::kHeld);
  EXPECT_EQ(second.state, TableClaimState::kHeld);

  // A run that would replace it is refused, naming a reader; a table of it is another claim.
  const TableClaim refused = claim_database_to_rebuild(rebuild, db);
  EXPECT_EQ(refused.state, TableClaimState::kRead);
  EXPECT_TRUE(refused.other == connection_id(reader1) || refused.other == connection_id(reader2))
      << refused.other;
  EXPECT_EQ(claim_holder(refused), "claimed for reading by server connection " +
                                       std::to_string(refused.other) +
                                       " (as an hh_metrics run claims it)");
  EXPECT_EQ(claim_table_to_rebuild(other, db, "per_results").state, TableClaimState::kHeld);

  // Once both have given it back, the rebuild's claim is also the run's lock on its output.
  give_back_table_claim(reader1, first);
  give_back_table_claim(reader2, second);
  EXPECT_EQ(claim_database_to_rebuild(rebuild, db).state, TableClaimState::kHeld);
  EXPECT_FALSE(claim_output_database(other, db));
}

TEST(RunLock, ARefusedReaderNamesARebuildOnlyWhenTheSessionInTheWayHoldsOne) {
  // Each case holds the own lock of a database or table in one session, as a rebuild's claim or
  // not (claim_output_database and claim_output_table, as Verdance or a user's session may), and
  // a reader's claim of a second session meets it after its wait. The refusal names the holder by
  // its connection (@ below) and the kind of claim it holds, never as a program's run.
  const struct {
    const char* what;
    std::function<bool(mysqlpp::Connection&, const std::string&)> hold;
    std::function<TableClaim(mysqlpp::Connection&, const std::string&)> read;
    TableClaimState refused;
    std::string named;
  } cases[] = {
      {"a database's rebuild",
       [](auto& c, const auto& db) {
         return claim_database_to_rebuild(c, db).state == TableClaimState::kHeld;
       },
       [](auto& c, const auto& db) { return claim_database_to_read(c, db); },
       TableClaimState::kRebuilt,
       "claimed by server connection @ (as a run that replaces it claims it)"},
      {"a database's output lock", claim_output_database,
       [](auto& c, const auto& db) { return claim_database_to_read(c, db); },
       TableClaimState::kLocked,
       "locked by server connection @ (as a Verdance run locks its output database)"},
      {"a table's rebuild",
       [](auto& c, const auto& db) {
         return claim_table_to_rebuild(c, db, "per_results").state == TableClaimState::kHeld;
       },
       [](auto& c, const auto& db) { return claim_table_to_read(c, db, "per_results"); },
       TableClaimState::kRebuilt,
       "claimed by server connection @ (as a run that rebuilds it claims it)"},
      {"a table's lock",
       [](auto& c, const auto& db) { return claim_output_table(c, db, "per_results"); },
       [](auto& c, const auto& db) { return claim_table_to_read(c, db, "per_results"); },
       TableClaimState::kLocked, "locked by server connection @ (not as a run claims it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mysqlpp::Connection holder(true), second(true);
    connect_sessions({&holder, &second});
    const std::string db = qt::unique_db_name("Run_Holder");
    ASSERT_TRUE(c.hold(holder, db));
    const TableClaim refused = c.read(second, db);
    EXPECT_EQ(refused.state, c.refused);
    EXPECT_EQ(refused.other, connection_id(holder));
    std::string named = c.named;
    named.replace(named.find('@'), 1, std::to_string(connection_id(holder)));
    EXPECT_EQ(claim_holder(refused), named);
    // A claim of the database's lock alone (Verdance's) that it refuses names the same.
    if (refused.of_database) {
      EXPECT_EQ(claim_holder(output_database_refusal(second, db)), named);
    }
  }
  // A holder that let the lock go before it was asked for its connection.
  mysqlpp::Connection second(true);
  connect_sessions({&second});
  const TableClaim gone = output_database_refusal(second, qt::unique_db_name("Run_Gone"));
  EXPECT_EQ(gone.other, 0);
  EXPECT_EQ(claim_holder(gone), "held by another session, which has let it go since");
}

TEST(RunLock, AnIdleSessionKeepsItsLockWhateverTheServersIdleTimeOut) {
  // Every session starts with an idle time-out of one second, as on a server whose wait_timeout
  // is one second; set before the process's first connection.
  qt::SessionOptions short_idle("set session wait_timeout = 1");
  short_idle.use_here();
  DbCredentials credentials;
  ASSERT_EQ(credentials_from_env(credentials), 0);
  mysqlpp::Connection first(true), second(true);
  connect_to(first, credentials, "");
  const std::string name = qt::unique_db_name("Run_Idle");
  ASSERT_TRUE(claim_output_database(first, name));
  // Idle three times as long as the server's time-out: the run's lock stays with its session.
  sleep(3);
  connect_to(second, credentials, "");
  EXPECT_FALSE(claim_output_database(second, name));
  EXPECT_EQ(qt::query_value(first, "select 1"), "1");
}

}  // namespace
}  // namespace quav
