// One run per output database: the lock on a database's name, as the server compares names, and a
// claim that waits a moment for a run that is ending.
#include "run_lock.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "db_connect.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

TEST(RunLock, OneRunPerOutputDatabaseAsTheServerComparesNames) {
  DbCredentials credentials;
  ASSERT_EQ(credentials_from_env(credentials), 0);
  mysqlpp::Connection first(true), second(true);
  connect_to(first, credentials, "");
  connect_to(second, credentials, "");
  const std::string name = qt::unique_db_name("Run_Lock");
  ASSERT_TRUE(claim_output_database(first, name));

  // The same database to the server: other letter case, a trailing blank. The claim waits for the
  // holder before it gives up.
  std::string same = name + " ";
  for (char& c : same) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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

}  // namespace
}  // namespace quav
