// One run per output database: the lock on a database's name, as the server compares names, and a
// claim that waits a moment for a run that is ending; the lock on a table of a database; a lock
// that outlasts the server's idle time-out.
#include "run_lock.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include <cctype>
#include <chrono>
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
