// Tests of reading numbers from fixed columns.
#include "fixed_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace met {
namespace {

// Columns past the line's end come back as blanks, so even an empty line yields a field of the
// requested width.
TEST(FixedReader, ColumnsArePaddedPastTheLineEnd) {
  EXPECT_EQ(columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(columns("abc", 2, 5), "bc  ");
  EXPECT_EQ(columns("", 1, 3), "   ");
}

// `why` is printed with a failing case so its table row can be found.
struct ReadCase {
  const char* field;
  int decimals;
  float expected;
  const char* why;
};

TEST(FixedReader, ReadsRealsWithImpliedDecimals) {
  // Expected values are the nearest floats to the decimal value the field stands for.
  const ReadCase cases[] = {
      {"   3.50", 2, 3.5f, "point given"},
      {"    350", 2, 3.5f, "no point: last two digits are decimals"},
      {"    350", 0, 350.0f, "no implied decimals"},
      {"  3.5  ", 4, 3.5f, "a point overrides the implied decimals"},
      {"       ", 2, 0.0f, "all blank"},
      {"", 2, 0.0f, "empty"},
      {" 1 5 0 ", 2, 1.5f, "blanks inside are ignored"},
      {"-.5", 2, -0.5f, "no digit before the point"},
      {"+7", 1, 0.7f, "plus sign, one implied decimal"},
      {"5.", 2, 5.0f, "no digit after the point"},
      {"1.5E2", 2, 150.0f, "exponent"},
      {"15E1", 2, 1.5f, "implied decimals, then the exponent: 0.15 x 10"},
      {"1.5D+1", 2, 15.0f, "D exponent"},
      {"1.5-1", 2, 0.15f, "signed exponent without a letter"},
      {"0.1", 0, 0.1f, "correctly rounded to float"},
      {"-9999.0", 1, -9999.0f, "negative"},
  };
  for (const auto& c : cases) {
    const auto value = readFixed(c.field, c.decimals);
    ASSERT_TRUE(value.has_value()) << "\"" << c.field << "\": " << c.why;
    // Exact equality holds because readFixed rounds once through strtof, as the compiler does for
    // the float literals.
    EXPECT_EQ(*value, c.expected) << "\"" << c.field << "\": " << c.why;
  }
}

// NaN is checked with isnan because it never equals itself; the implied decimals play no part for
// special words.
TEST(FixedReader, SpecialValues) {
  EXPECT_TRUE(std::isnan(readFixed("      NaN", 4).value()));
  EXPECT_TRUE(std::isnan(readFixed("nan", 4).value()));
  EXPECT_EQ(readFixed("-Infinity", 4).value(), -INFINITY);
}

TEST(FixedReader, RefusesWhatIsNotANumber) {
  // "--1" fails because only one sign is taken before the digits, "1,5" because a comma is not an
  // exponent marker, and "1.0E39" because it overflows float.
  for (const char* field : {"abc", "1.2.3", "1e", "1E+", "-", ".", "1,5", "3.5x", "1.0E39", "--1", "E5"})
    EXPECT_FALSE(readFixed(field, 2).has_value()) << "\"" << field << "\"";
}

TEST(FixedReader, ReadsIntegers) {
  EXPECT_EQ(readInteger(" 5").value(), 5);
  EXPECT_EQ(readInteger("-12").value(), -12);
  EXPECT_EQ(readInteger("  ").value(), 0);
  EXPECT_EQ(readInteger("1 2").value(), 12);
  // A point is refused in an integer, and the twenty-digit value trips the overflow bound before
  // it can wrap.
  for (const char* field : {"5a", "1.0", "+", "x", "99999999999999999999"})
    EXPECT_FALSE(readInteger(field).has_value()) << "\"" << field << "\"";
}

}  // namespace
}  // namespace met
