// The typed readers of the `control` table, against the throwaway server.
#include <gtest/gtest.h>

#include "control_readers.h"
#include "control_table.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

// Each test gets the scratch database "hhm_readers" with the rows below. The tables are made by
// create_times_and_control on its connection.
class ControlReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    create_times_and_control(db_.conn());
    // Chosen rows: 'count' and 'spaced' both read as 12. 'half' and 'word' are refused as whole
    // numbers. The key 'TRUE ' with its trailing blank is what a lookup of "true" finds. The
    // doubled quote in 'O''Brien = 3' stores a single apostrophe.
    qt::exec_script(db_.conn(), R"(
      insert into control values ('count', '12.00'), ('spaced', ' 1 2'), ('half', '12.5'),
        ('word', 'twelve'), ('flag', 'True'), ('one', '1'), ('TRUE ', 'true '),
        ('text', 'O''Brien = 3');
    )");
  }

  qt::ScratchDb db_{"hhm_readers"};
};

TEST_F(ControlReaders, IntegersAcceptTrailingZerosAndBlanks) {
  mysqlpp::Query query = db_.conn().query();
  int value = -5;
  EXPECT_EQ(read_control_int(query, "count", value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(read_control_int(query, "spaced", value), 0);
  EXPECT_EQ(value, 12);

  // Reset to a value no successful read gave, so the final check shows that the failed reads leave
  // the output as it was.
  value = -5;
  ::testing::internal::CaptureStderr();
  // Each failure prints exactly one line, in call order. A value that is present but not whole
  // gets a different message from a missing key.
  EXPECT_EQ(read_control_int(query, "half", value), 1);
  EXPECT_EQ(read_control_int(query, "word", value), 1);
  EXPECT_EQ(read_control_int(query, "absent", value), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Value for half in control file is not a whole number: 12.5\n"
            "Value for word in control file is not a whole number: twelve\n"
            "Failed to find value in control file for absent\n");
  EXPECT_EQ(value, -5);
}

TEST_F(ControlReaders, FlagsAreTrueOnlyForTrueInAnyCase) {
  mysqlpp::Query query = db_.conn().query();
  bool flag = false;
  EXPECT_EQ(read_control_bool(query, "flag", flag), 0);
  EXPECT_TRUE(flag);
  // "1" is found, so the read succeeds, but only "true" in any letter case sets the flag.
  EXPECT_EQ(read_control_bool(query, "one", flag), 0);
  EXPECT_FALSE(flag);
  // The key matches without regard to case and trailing blanks, as the server compares it; the
  // value "true " with its blank is not true.
  flag = true;
  EXPECT_EQ(read_control_bool(query, "true", flag), 0);
  EXPECT_FALSE(flag);

  flag = true;
  ::testing::internal::CaptureStderr();
  // A missing key returns 1 and leaves `flag` at true, the value it held before.
  EXPECT_EQ(read_control_bool(query, "missing flag", flag), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to find value in control file for missing flag\n");
  EXPECT_TRUE(flag);
}

TEST_F(ControlReaders, TextIsCopiedWhole) {
  mysqlpp::Query query = db_.conn().query();
  std::string text = "unchanged";
  EXPECT_EQ(read_control_chars(query, "text", text), 0);
  EXPECT_EQ(text, "O'Brien = 3");
  ::testing::internal::CaptureStderr();
  // A key containing an apostrophe still yields the plain not-found message, not a retrieval
  // error, and is echoed as written.
  EXPECT_EQ(read_control_chars(query, "it's absent", text), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to find value in control file for it's absent\n");
  EXPECT_EQ(text, "O'Brien = 3");
}

}  // namespace
}  // namespace quav
