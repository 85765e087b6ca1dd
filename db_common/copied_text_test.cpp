// Types of copied text columns: as declared while the input fits, as wide as the input otherwise.
#include "copied_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quav {
namespace {

TEST(CopiedText, ColumnsTakeTheWidthOfTheirInput) {
  struct Case {
    const char* declared;
    std::optional<long long> source;
    bool keyed;
    const char* expected;
    const char* why;
  };
  const Case cases[] = {
      {"varchar(20)", 20, false, "varchar(20)", "an input as wide keeps the declared type"},
      {"varchar(20)", 6, false, "varchar(20)", "a narrower input never narrows it"},
      {"varchar(20)", 35, false, "varchar(35)", "\"Native Hawaiian or Pacific Islander\""},
      {"varchar(5)", 7, false, "varchar(7)", "an ED_type of the data model's 7 characters"},
      {"char(1) not null", 6, false, "char(6) not null", "the kind and what follows are kept"},
      {"varchar(50) not null", std::nullopt, false, "varchar(255) not null",
       "a width the server does not list"},
      {"varchar(80)", 255, false, "varchar(255)", "the widest varchar given"},
      {"varchar(80)", 256, false, "text", "beyond it, a text type"},
      // The text types by the characters they hold at four bytes a character.
      {"varchar(80)", 16383, false, "text", "65535 bytes"},
      {"varchar(80)", 65535, false, "mediumtext", "a text input in a one-byte character set"},
      {"varchar(120) not null", 4194303, false, "mediumtext not null", "16777215 bytes"},
      {"varchar(120)", 16777215, false, "longtext", "a mediumtext input"},
      {"varchar(120)", 4294967295LL, false, "longtext", "a longtext input"},
      // An index must be made over a keyed column.
      {"varchar(4)", 7, true, "varchar(7)", "a keyed column as wide as a narrow input"},
      {"varchar(4)", 65535, true, "varchar(191)", "but no wider than any engine can index"},
      {"char(1) not null", std::nullopt, true, "char(191) not null", "unknown width, keyed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copied_text_definition(c.declared, c.source, c.keyed), c.expected) << c.why;
  }
  EXPECT_THROW(copied_text_definition("text", 10), std::invalid_argument);
}

}  // namespace
}  // namespace quav
