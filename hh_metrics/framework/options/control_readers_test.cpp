// Control values read as whole numbers and as reals.
#include "control_readers.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Blanks are removed anywhere before parsing, so "12.0 0" reads as "12.00". Both ends of the int
// range are accepted, and a longer number is refused. -2147483647 - 1 keeps the expected value an
// int.
TEST(ControlConversions, WholeNumbers) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"12", 12},
      {"12.00", 12},
      {" 1 2", 12},
      {"12.", 12},
      {"-3", -3},
      {"+4", 4},
      {"12.0 0", 12},
      {"0", 0},
      {"12.5", {}},
      {"", {}},
      {" ", {}},
      {".", {}},
      {"abc", {}},
      {"1e3", {}},
      {"12x", {}},
      {"--1", {}},
      {"-2147483648", -2147483647 - 1},
      {"1.0.0", {}},
      {"99999999999", {}},
      {"2147483647", 2147483647},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_whole_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(ControlConversions, Reals) {
  EXPECT_EQ(parse_control_real("1e-06"), 1e-6);
  EXPECT_EQ(parse_control_real(" 0.5 "), 0.5);
  EXPECT_EQ(parse_control_real("-2"), -2.0);
  // "inf" and "nan" are refused because only finite reals pass. "1 2" is refused because, unlike
  // whole numbers, reals allow blanks only around the value.
  for (const char* bad : {"", "abc", "0.5x", "inf", "nan", "1 2"}) {
    EXPECT_FALSE(parse_control_real(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quav
