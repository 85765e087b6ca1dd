// Field texts of copied rows: only whole decimal numbers pass; NULL and text are refused.
#include "field_readers.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

TEST(FieldReaders, IntegersAndRealsMustBeWholeNumbers) {
  struct Case {
    std::string text;
    std::optional<long long> integer;
    std::optional<double> real;
  };
  const Case cases[] = {
      {"42", 42, 42.0},
      {"-7", -7, -7.0},
      {"3.57143e-08", std::nullopt, 3.57143e-08},
      {"", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, 1e20},
      // The server never sends these, and no statement may carry them.
      {"nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_integer(c.text), c.integer) << c.text;
    EXPECT_EQ(parse_real(c.text), c.real) << c.text;
  }
}

TEST(FieldReaders, LiteralsKeepNullsAndNameTheColumnOfAMissingNumber) {
  EXPECT_EQ(integer_literal(std::nullopt, "StudyAreaID", true), "NULL");
  EXPECT_EQ(integer_literal(std::string_view("17"), "StudyAreaID", true), "17");
  EXPECT_EQ(real_literal(std::nullopt, "Latitude"), "NULL");
  // Copied reals keep every digit the input had.
  EXPECT_EQ(real_literal(std::string_view("38.123456789"), "Latitude"), "38.123456789");
  try {
    integer_literal(std::nullopt, "FacilityID", false);
    ADD_FAILURE() << "a NULL FacilityID was accepted";
  } catch (const FieldError& e) {
    EXPECT_STREQ(e.what(), "FacilityID holds no number (NULL)");
  }
  EXPECT_THROW(real_field(std::string_view("n/a"), "AvgExp"), FieldError);
}

}  // namespace
}  // namespace quav
