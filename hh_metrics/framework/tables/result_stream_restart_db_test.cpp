// A stream given up after the server restarted under it: the connection id its session had may now
// be another session's, of the same user even, and that session's statement must run on.
#include "result_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "db_support.h"
#include "wait_until.h"

namespace quav {
namespace {

namespace qt = quav::testing;

TEST(ResultStreamRestart, AStreamGivenUpAfterARestartInterruptsNoOtherSession) {
  mysqlpp::Connection conn(true);
  // A database of the server's own, which the restart keeps (the sequence needs one attached).
  qt::connect(conn, "mysql");
  const unsigned long id = conn.thread_id();
  auto rows = std::make_unique<ResultStream>(conn, "select seq from seq_1_to_100000000");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rows->next());

  qt::restart_server();
  // The restarted server numbers its sessions from the start again: one of the same user comes to
  // carry the stream's old id.
  std::unique_ptr<mysqlpp::Connection> other;
  for (unsigned long made = 0; made <= id + 100 && !other; ++made) {
    auto session = std::make_unique<mysqlpp::Connection>(true);
    qt::connect(*session);
    if (session->thread_id() == id) other = std::move(session);
  }
  ASSERT_TRUE(other) << "no session took the id " << id;

  // That session runs a statement of a few seconds, as another run of the same user may: sleep()
  // gives 0 when it sleeps to its end; an interrupted statement gives 1 or fails.
  std::string slept;
  std::thread statement([&] {
    try {
      slept = qt::query_value(*other, "select sleep(3)");
    } catch (const std::exception& e) {
      slept = e.what();
    }
  });
  mysqlpp::Connection admin(true);
  qt::connect(admin);
  const std::string sleeping = "select count(*) from information_schema.processlist where id = " +
                               std::to_string(id) + " and info like 'select sleep%'";
  EXPECT_TRUE(qt::wait_until([&] { return qt::query_value(admin, sleeping) == "1"; }));
  rows.reset();
  statement.join();
  EXPECT_EQ(slept, "0");
}

}  // namespace
}  // namespace quav
