// Tests of writing numbers into fixed columns.
#include "fixed_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace met {
namespace {

// Shared by the fixed and widening tables, with `why` naming the rule each row checks.
struct FixedCase {
  float value;
  int width;
  int decimals;
  const char* expected;
  const char* why;
};

TEST(FixedWriter, RoundsRightAlignsAndFillsAsterisks) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The full text is tried first, then the form without "0.". -0.0035f at width 7 gives
  // "-0.00350", eight columns, so "-.00350" is used. 99.996f rounds to "100.00", which has no
  // leading zero to drop, so it becomes asterisks.
  const FixedCase cases[] = {
      {6.25f, 5, 2, " 6.25", "one leading blank"},
      {16.588736f, 5, 2, "16.59", "third decimal 8 rounds up"},
      {0.5f, 9, 4, "   0.5000", "leading zero kept where there is room"},
      {-0.5f, 5, 2, "-0.50", "minus and leading zero fit exactly"},
      {0.125f, 5, 2, " 0.13", "0.125 is exact in binary: a true tie, rounded away from zero"},
      {-0.125f, 5, 2, "-0.13", "a negative tie, away from zero too"},
      {2.675f, 5, 2, " 2.67", "2.675f is 2.67499995..., below the tie"},
      {99.994f, 5, 2, "99.99", "largest two-digit value that fits"},
      {99.996f, 5, 2, "*****", "rounds to 100.00: six columns"},
      {-9.994f, 5, 2, "-9.99", "fits with its sign"},
      {-9.996f, 5, 2, "*****", "rounds to -10.00: six columns"},
      {-0.001f, 5, 2, " 0.00", "rounds to zero: no minus sign"},
      {0.0035f, 7, 5, "0.00350", "exactly fills seven columns"},
      {-0.0035f, 7, 5, "-.00350", "leading zero dropped so the sign fits"},
      {14.4f, 7, 5, "*******", "14.40000 needs eight columns"},
      {999.95f, 5, 1, "*****", "999.95f is 999.9500122..., rounds to 1000.0: six columns"},
      {271.3f, 6, 1, " 271.3", "271.3f is 271.29998..., rounds back to 271.3"},
      {nan, 6, 1, "******", "NaN is never written as text"},
      {-inf, 9, 4, "*********", "nor is infinity"},
  };
  // Rows such as -0.001f check that the minus follows the rounded digits, not the sign bit: only
  // zeros remain, so no minus is written.
  for (const auto& c : cases)
    EXPECT_EQ(formatFixed(c.value, c.width, c.decimals), c.expected) << c.value << ": " << c.why;
}

TEST(FixedWriter, WideningFormKeepsEveryDigit) {
  // Only the full form is used here. When it is wider than the minimum it is returned unpadded, so
  // 1100.00 takes seven columns for a minimum of six.
  const FixedCase cases[] = {
      {3.5f, 6, 2, "  3.50", "fits: same as the fixed form"},
      {0.0f, 6, 2, "  0.00", "dry hour"},
      {1100.0f, 6, 2, "1100.00", "one column wider instead of asterisks"},
      {-1234.5f, 6, 2, "-1234.50", "two columns wider with the sign"},
      {123456.78f, 6, 2, "123456.78", "123456.78f is 123456.78125"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatFixedWidening(c.value, c.width, c.decimals), c.expected) << c.why;
}

TEST(FixedWriter, Integers) {
  // The minus sign counts in the width, so -10 needs three columns and two columns become
  // asterisks.
  EXPECT_EQ(formatInteger(1, 2), " 1");
  EXPECT_EQ(formatInteger(31, 2), "31");
  EXPECT_EQ(formatInteger(100, 2), "**");
  EXPECT_EQ(formatInteger(-5, 2), "-5");
  EXPECT_EQ(formatInteger(-10, 2), "**");
  EXPECT_EQ(formatInteger(1999, 4), "1999");

  // The minus takes one column and zeros fill the rest: -7 in three columns leaves room for 2
  // digits, giving "-07".
  EXPECT_EQ(formatIntegerZeroPadded(1, 3), "001");
  EXPECT_EQ(formatIntegerZeroPadded(60, 3), "060");
  EXPECT_EQ(formatIntegerZeroPadded(365, 3), "365");
  EXPECT_EQ(formatIntegerZeroPadded(1000, 3), "***");
  EXPECT_EQ(formatIntegerZeroPadded(-7, 3), "-07");
}

}  // namespace
}  // namespace met
