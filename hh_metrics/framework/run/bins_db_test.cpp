// The age and risk bins read from the `control` table and written to `agebins` and `riskbins`.
#include <gtest/gtest.h>

#include "age_bins.h"
#include "control_table.h"
#include "control_values.h"
#include "db_support.h"
#include "metrics_db.h"
#include "risk_bins.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

// Each case gets its own scratch database with the metrics tables made in SetUp; control() inserts
// a key and value that table_ then reads through query_.
class MetricsBins : public ::testing::Test {
 protected:
  void SetUp() override { create_metrics_tables(db_.conn()); }

  void control(const std::string& key, const std::string& value) {
    insert_control_row(db_.conn(), key, value);
  }

  qt::ScratchDb db_{"hhm_bins"};
  // Members are built in declaration order, so db_ must come before query_, and query_ before the
  // table_ that uses it.
  mysqlpp::Query query_ = db_.conn().query();
  ControlTable table_{query_};
};

// The fifth maximum of 75 is reset to 69 with one message, and bin 5's duration is taken from the
// reset value.
TEST_F(MetricsBins, AgeBinsFromTheirMaximumAgesWithTheLastResetTo69) {
  const char* ages[] = {"4", "17", "39", "59", "75"};
  for (int n = 1; n <= 5; ++n) control("max age " + std::to_string(n), ages[n - 1]);
  AgeBinSet set;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set.read_max_ages(table_, ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Resetting maximum age for last age bin to 69 years.\n");
  EXPECT_EQ(set.bin(4).max_age(), 69);
  EXPECT_EQ(set.bin(4).duration(), 10);  // 69 - 59

  mysqlpp::Query query = db_.conn().query();
  EXPECT_EQ(set.write(query, "C"), 0);
  EXPECT_EQ(qt::query_rows(db_.conn(),
                           "select agebin_num, max_age, duration, RType from agebins "
                           "order by agebin_num"),
            (Rows{{"0", "4", "5", "C"},
                  {"1", "17", "13", "C"},
                  {"2", "39", "22", "C"},
                  {"3", "59", "20", "C"},
                  {"4", "69", "10", "C"}}));
  ::testing::internal::CaptureStderr();
  // The first row already exists, so the write stops at bin 0; rfind with position 0 checks that
  // the message starts with the prefix and the server's duplicate text.
  EXPECT_EQ(set.write(query, "C"), 1);  // the same rows again
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Failure to write age bin#0 to database; Duplicate entry", 0), 0) << err;
}

TEST_F(MetricsBins, MaxAge69ForTheLastBinPrintsNothing) {
  const char* ages[] = {"4", "17", "29", "49", "69"};
  for (int n = 1; n <= 5; ++n) control("max age " + std::to_string(n), ages[n - 1]);
  AgeBinSet set;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set.read_max_ages(table_, ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(set.bin(2).min_age(), 18);
}

// Only "max age 1" and "max age 2" exist, so the read stops at key 3 and leaves bins 0 and 1 as
// read.
TEST_F(MetricsBins, AgeBinReadStopsAtAMissingOrUnusableMaximum) {
  control("max age 1", "4");
  control("max age 2", "17");
  AgeBinSet set;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set.read_max_ages(table_, ""), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to find max age for bin #3 in control file.\n");
  EXPECT_EQ(set.bin(0).max_age(), 4);  // bins read before stay set
  EXPECT_EQ(set.bin(1).max_age(), 17);

  // Once key 3 exists but is not a whole number, the read fails at the parse instead of the
  // lookup.
  control("max age 3", "ten");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set.read_max_ages(table_, ""), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Maximum age for bin #3 in control file is not a whole number: ten\n");
}

// The last maximum is 69 after the reset, below the 70 before it, so the read is refused at bin 5.
TEST_F(MetricsBins, AgeBinsMustAscend) {
  // A fourth maximum of 70 would leave the last bin (reset to 69) a negative duration.
  const char* ages[] = {"4", "17", "39", "70", "69"};
  for (int n = 1; n <= 5; ++n) control("max age " + std::to_string(n), ages[n - 1]);
  AgeBinSet set;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set.read_max_ages(table_, ""), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Maximum age for bin #5 (69) must not be below the one before it (70): the age bins "
            "must ascend from age 0 to 69.\n");
}

TEST_F(MetricsBins, AnAgeBinOfNoYearsWeighsNothing) {
  // Four age groups: the fourth already ends at 69, so the fifth holds no year.
  const char* ages[] = {"4", "17", "39", "69", "69"};
  for (int n = 1; n <= 5; ++n) control("max age " + std::to_string(n), ages[n - 1]);
  AgeBinSet set;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(set.read_max_ages(table_, ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(set.bin(3).duration(), 30);
  EXPECT_EQ(set.bin(4).duration(), 0);
  EXPECT_EQ(set.bin_for_age(69), 3);
  for (int i = 0; i < 5; ++i) set.set_value(i, static_cast<float>(i + 1));
  EXPECT_EQ(set.weighted_sum(), 217.0f);  // 1x5 + 2x13 + 3x22 + 4x30 + 5x0
  // Forward, ages 60 to 69 of bin 3 give 10 x 4 = 40 and bin 4 adds 0 years; backward from 59,
  // ages 55 to 59 of bin 3 add 5 x 4 = 20, a sum of 60.
  EXPECT_EQ(set.window_sum(3, 60, 15, false), 60.0f);  // ages 60-69 and 55-59, all of bin 3
  mysqlpp::Query query = db_.conn().query();
  EXPECT_EQ(set.write(query, "C"), 0);
  EXPECT_EQ(qt::query_value(db_.conn(), "select duration from agebins where agebin_num = 4"), "0");
}

TEST_F(MetricsBins, RiskBinsReadAndWrittenWithSixSignificantDigits) {
  // The sixth limit has seven significant digits, so the stored value shows the rounding to six:
  // 0.123457.
  const char* limits[] = {"0.000001", "1e-5", "0.0001", "0.001", "0.01", "0.1234567", "1"};
  for (int n = 1; n <= 7; ++n) control("noncancer bin " + std::to_string(n), limits[n - 1]);
  RiskBinSet set;
  EXPECT_EQ(set.read_maxima(table_, false), 0);
  EXPECT_EQ(set.find_bin(1e-6f), 1);
  mysqlpp::Query query = db_.conn().query();
  EXPECT_EQ(set.write(query, "NC"), 0);
  // The statements carried six significant digits; the server shows the stored floats so.
  EXPECT_EQ(qt::query_rows(db_.conn(),
                           "select RType, bin_num, max_value from riskbins "
                           "order by bin_num"),
            (Rows{{"NC", "1", "0.000001"},
                  {"NC", "2", "0.00001"},
                  {"NC", "3", "0.0001"},
                  {"NC", "4", "0.001"},
                  {"NC", "5", "0.01"},
                  {"NC", "6", "0.123457"},
                  {"NC", "7", "1"}}));

  RiskBinSet cancer;
  ::testing::internal::CaptureStderr();
  // The first read finds no "cancer bin 1"; after "small" is inserted, the second finds a value
  // that is not a number.
  EXPECT_EQ(cancer.read_maxima(table_, true), 1);
  control("cancer bin 1", "small");
  EXPECT_EQ(cancer.read_maxima(table_, true), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to find max value for bin #1\n"
            "Maximum value for bin #1 in control file is not a number: small\n");
}

}  // namespace
}  // namespace quav
