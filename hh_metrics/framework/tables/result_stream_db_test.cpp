// A result streamed row by row and given up part way, as a calculator's failure gives it up: the
// server stops sending, and the connection runs its next statement at once.
#include "result_stream.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

// The rows the server has sent over the session, by its own count.
long long rows_sent(mysqlpp::Connection& conn) {
  return std::stoll(qt::query_rows(conn, "show session status like 'Rows_sent'").at(0).at(1));
}

TEST(ResultStream, AStreamGivenUpPartWayStopsTheServerSendingTheRest) {
  qt::ScratchDb db("hhm_stream");
  constexpr long long kRows = 100000000;  // the risks of a year of a large study
  const long long before = rows_sent(db.conn());
  const struct {
    const char* how;
    bool thrown;  // by the reader, as a field without a number is
  } cases[] = {{"left", false}, {"thrown out of", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    try {
      ResultStream rows(db.conn(), "select seq from seq_1_to_" + std::to_string(kRows));
      const ResultStream::Column seq = rows.column("seq");
      for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.integer(seq), i);
      }
      if (c.thrown) throw std::runtime_error("a calculator's failure");
    } catch (const std::runtime_error&) {
    }
    // The connection is free for the failure's report.
    EXPECT_EQ(qt::query_value(db.conn(), "select 42"), "42");
  }
  // Rows already on their way (a network buffer's worth) are read; the rest is never sent.
  EXPECT_LT(rows_sent(db.conn()) - before, kRows / 100);
}

TEST(ResultStream, AStreamReadToItsEndLeavesItsConnectionAsItWas) {
  qt::ScratchDb db("hhm_stream");
  {
    ResultStream rows(db.conn(), "select seq from seq_1_to_5");
    long long sum = 0;
    while (rows.next()) sum += rows.integer(rows.column("seq"));
    EXPECT_EQ(sum, 15);  // 1 + 2 + 3 + 4 + 5
  }
  EXPECT_EQ(qt::query_value(db.conn(), "select 42"), "42");
}

}  // namespace
}  // namespace quav
