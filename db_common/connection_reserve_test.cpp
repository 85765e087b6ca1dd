// The connections a run holds at once, opened before it replaces anything, as a user whose
// account allows only so many connections meets them: a reserve the server cannot give is refused
// and holds nothing; one it gives is what the steps borrow, with no session more, each given back
// clean.
#include "connection_reserve.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include "db_support.h"
#include "text_checks.h"
#include "wait_until.h"

namespace quav {
namespace {

namespace qt = quav::testing;

class ConnectionReserveTest : public ::testing::Test {
 protected:
  void SetUp() override { qt::connect(admin_); }
  void TearDown() override { close_connection_reserve(); }

  // The user may hold `connections` connections to the server at once, and may do anything.
  void allow(int connections) {
    qt::exec_script(admin_, "grant all privileges on *.* to " + user_.account() +
                                " with max_user_connections " + std::to_string(connections));
  }

  // The sessions the user holds now, by the server's count.
  int sessions() {
    return std::stoi(qt::query_value(
        admin_, "select count(*) from information_schema.processlist where user = '" +
                    user_.name() + "'"));
  }

  mysqlpp::Connection admin_{true};
  qt::ScratchUser user_{"reserve_user"};
  qt::ScratchDb db_{"reserve_db"};
};

TEST_F(ConnectionReserveTest, AReserveTheServerCannotGiveIsRefusedAndHoldsNothing) {
  allow(4);
  mysqlpp::Connection open(true), later(true);
  connect_to(open, user_.credentials(), db_.name());
  // The program's two (one open, one for a later line), three connections and a bulk handle.
  const std::string refusal =
      open_connection_reserve(user_.credentials(), {3, 1, 0, 0}, {&open, &later});
  EXPECT_EQ(refusal, "The run needs 6 connections to the server at once, and the server refused "
                     "the 5th: User '" + user_.name() +
                     "' has exceeded the 'max_user_connections' resource (current value: 4).");
  // The sessions it made are closed (the server ends them a moment after).
  EXPECT_TRUE(qt::wait_until([&] { return sessions() == 1; })) << sessions();
  EXPECT_TRUE(open.connected());
  EXPECT_FALSE(later.connected());
}

TEST_F(ConnectionReserveTest, TheStepsBorrowTheReservesSessionsAndNoOther) {
  allow(5);
  mysqlpp::Connection open(true), later(true);
  connect_to(open, user_.credentials(), "");
  ASSERT_EQ(open_connection_reserve(user_.credentials(), {2, 1, 0, 0}, {&open, &later}), "");
  EXPECT_EQ(sessions(), 5);
  // A later line's connection is attached on the session opened for it.
  connect_to(later, user_.credentials(), db_.name());
  EXPECT_EQ(qt::query_value(later, "select database()"), db_.name());
  {
    LentConnection first, second;
    connect_to(first, user_.credentials(), db_.name());
    EXPECT_EQ(qt::query_value(first, "select database()"), db_.name());
    connect_to(second, user_.credentials(), "");
    LentHandle bulk;
    ASSERT_TRUE(bulk.open(LentHandle::Kind::kBulk, user_.credentials(), db_.name()));
    EXPECT_EQ(sessions(), 5);
    // A step beyond the reserve connects anew, which the user's limit refuses.
    LentConnection third;
    EXPECT_THROW(connect_to(third, user_.credentials(), db_.name()), mysqlpp::ConnectionFailed);
  }
  EXPECT_EQ(sessions(), 5);
}

TEST_F(ConnectionReserveTest, AConnectionIsGivenBackCleanOrNotAtAll) {
  allow(3);
  qt::exec_script(db_.conn(), "create table t (n int) engine=InnoDB");
  ASSERT_EQ(open_connection_reserve(user_.credentials(), {1, 0, 0, 0}, {}), "");
  std::string id;
  {
    LentConnection step;
    connect_to(step, user_.credentials(), db_.name());
    id = qt::query_value(step, "select connection_id()");
    qt::exec_script(step, "start transaction;\ninsert into t values (1)");
  }
  // The transaction the step left open is rolled back, not carried into the next step's.
  EXPECT_EQ(qt::query_value(db_.conn(), "select count(*) from t"), "0");
  {
    LentConnection step;
    EXPECT_EQ(qt::query_value(step, "select connection_id()"), id);
    EXPECT_EQ(qt::query_value(step, "select database()"), "information_schema");
    EXPECT_EQ(qt::query_value(step, "select @@in_transaction"), "0");
    qt::exec_script(admin_, "kill " + id);
  }
  // The session that was lost is not lent again: the next step connects anew.
  LentConnection step;
  EXPECT_FALSE(step->connected());
}

TEST_F(ConnectionReserveTest, AHandleThatLoadsRowsTakesNoFileRequestBetweenItsLoads) {
  allow(2);
  ASSERT_EQ(open_connection_reserve(user_.credentials(), {0, 0, 1, 0}, {}), "");
  qt::exec_script(db_.conn(), "create table t (n int)");
  LentHandle load;
  ASSERT_TRUE(load.open(LentHandle::Kind::kInfile, user_.credentials(), db_.name()));
  // No loader has set its handler: whatever the statement names, no file is read.
  const std::string statement = "load data local infile '/etc/hostname' into table t";
  EXPECT_NE(mysql_real_query(load.get(), statement.data(), statement.size()), 0);
  EXPECT_TRUE(qt::contains(mysql_error(load.get()), "no file is read on this connection"))
      << mysql_error(load.get());
  EXPECT_EQ(qt::query_value(db_.conn(), "select count(*) from t"), "0");
}

}  // namespace
}  // namespace quav
