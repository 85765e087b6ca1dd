// The message lines of the integrator and their collector, and the machine constants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "messages.h"
#include "sodint.h"

namespace {

// The collector is cleared first, so the result holds only this message's lines; nmes is the full
// text length, so the 60-character cut and the dropping of trailing blanks are done by xerrwv and
// the collector.
std::string issued(const char* text, int ni, int i1, int i2, int nr, double r1, double r2) {
  errorMessage[0] = '\0';
  int nmes = static_cast<int>(std::string(text).size()), nerr = 1, level = 0;
  xerrwv(text, &nmes, &nerr, &level, &ni, &i1, &i2, &nr, &r1, &r2);
  return errorMessage;
}

TEST(Messages, LinesCarryTheirIntegersAndReals) {
  // Each line begins with a newline; integers in 10 columns, reals as 0.ddddddddddddd D±ee in 21.
  EXPECT_EQ(issued("sodint-- neq (=i1) .lt. 1     ", 1, -4, 0, 0, 0, 0),
            "\n sodint-- neq (=i1) .lt. 1"
            "\n      in above message,  i1 =        -4");
  // 1234567890 fills all 10 integer columns, so no padding follows "i2 =".
  EXPECT_EQ(issued("sodint-- istate = 3 and neq increased (i1 to i2)  ", 2, 12, 1234567890, 0, 0, 0),
            "\n sodint-- istate = 3 and neq increased (i1 to i2)"
            "\n      in above message,  i1 =        12   i2 =1234567890");
  EXPECT_EQ(issued("x", 0, 0, 0, 1, 1.0, 0),
            "\n x"
            "\n      in above message,  r1 =  0.1000000000000D+01");
  // -2.5e-7 prints as 2.500000000000e-07; the exponent -7 + 1 = -6 gives D-06 once the point is
  // moved before the first digit.
  EXPECT_EQ(issued("x", 0, 0, 0, 2, -2.5e-7, 123456.78901234567),
            "\n x"
            "\n      in above,  r1 = -0.2500000000000D-06   r2 =  0.1234567890123D+06");
  // A zero skips the formatting and keeps 13 zero digits with exponent 0.
  EXPECT_EQ(issued("x", 1, 7, 0, 1, 0.0, 0),
            "\n x"
            "\n      in above message,  i1 =         7"
            "\n      in above message,  r1 =  0.0000000000000D+00");
}

TEST(Messages, RealsRoundToThirteenDigitsAndKeepThreeDigitExponents) {
  using quav::ode::message_real;
  EXPECT_EQ(message_real(2.0 / 3.0), "  0.6666666666667D+00");
  // At 13 digits this becomes 1.000000000000e-02, and the shifted exponent is -2 + 1 = -1.
  EXPECT_EQ(message_real(9.99999999999999e-3), "  0.1000000000000D-01");  // rounds up a decade
  // The exponent 301 needs three digits, so the 20 characters leave a single leading blank in the
  // 21 columns.
  EXPECT_EQ(message_real(1.5e300), " 0.1500000000000D+301");
  EXPECT_EQ(message_real(-4.9e-324), "-0.4940656458412D-323");
  EXPECT_EQ(message_real(INFINITY), "             Infinity");
  EXPECT_EQ(message_real(NAN), "                  NaN");
}

TEST(Messages, TextsAreCutAtSixtyCharactersAndTrailingBlanksDropped) {
  const std::string long_text(70, 'a');
  EXPECT_EQ(issued(long_text.c_str(), 0, 0, 0, 0, 0, 0), "\n " + std::string(60, 'a'));
  EXPECT_EQ(issued("  ends in blanks      ", 0, 0, 0, 0, 0, 0), "\n   ends in blanks");
}

TEST(Messages, CollectorKeepsAtMostOneThousandCharacters) {
  errorMessage[0] = '\0';
  // Each line starts with a blank, so the collector puts a newline before it: 9 x 101 = 909
  // characters.
  const std::string line = " " + std::string(99, 'b');  // 100 characters, 101 with its newline
  for (int i = 0; i < 9; ++i) appenderrormessage(line.c_str(), static_cast<int>(line.size()));
  ASSERT_EQ(std::string(errorMessage).size(), 909u);
  // The newline brings the count to 910, which leaves room for only the first 90 characters of the
  // line.
  appenderrormessage(line.c_str(), static_cast<int>(line.size()));
  EXPECT_EQ(std::string(errorMessage).size(), 1000u) << "cut to what fits";
  EXPECT_EQ(std::string(errorMessage).substr(909), "\n" + line.substr(0, 90));
  appenderrormessage(line.c_str(), static_cast<int>(line.size()));
  EXPECT_EQ(std::string(errorMessage).size(), 1000u) << "nothing more once full";

  // A line not beginning with a blank gets no newline; one of blanks only adds nothing.
  errorMessage[0] = '\0';
  // Trailing blanks are dropped, the all-blank line shrinks to length 0 and adds nothing, and
  // "def" gets no newline because it starts without a blank.
  appenderrormessage("abc   ", 6);
  appenderrormessage("     ", 5);
  appenderrormessage("def", 3);
  EXPECT_STREQ(errorMessage, "abcdef");
}

TEST(MachineConstants, AreThoseOfIeeeDoublePrecision) {
  auto d1 = [](int i) { return d1mach(&i); };
  EXPECT_EQ(d1(1), 2.2250738585072014e-308);
  EXPECT_EQ(d1(2), 1.7976931348623157e+308);
  EXPECT_EQ(d1(3), 1.1102230246251565e-16);
  EXPECT_EQ(d1(4), 2.220446049250313e-16);
  EXPECT_EQ(d1(5), 0.3010299956639812);
  // Indices 0 and 6 fall outside 1 to 5 and take the default branch.
  for (int i : {0, 6}) {
    testing::internal::CaptureStdout();
    const double v = d1(i);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "I out of bounds in D1Mach!\n");
    EXPECT_TRUE(std::isnan(v));
  }
}

}  // namespace
