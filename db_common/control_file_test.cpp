// The control-file rules: which lines are taken, how key and value are split, switches and keys.
#include "control_file.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quav {
namespace {

struct LineCase {
  const char* line;
  bool taken;
  const char* key;
  const char* value;
};

TEST(ControlLine, TakesOrSkipsLinesAndSplitsAtTheFirstEquals) {
  const LineCase cases[] = {
      {"a=b=c", true, "a", "b=c"},                      // a value may hold "="
      {"=x", true, "", "x"},                            // empty key is still a line
      {"k=", true, "k", ""},                            // empty value
      {" micro database = db1 ", true, " micro database ", " db1 "},  // blanks kept
      {"# x=y", false, "", ""},                         // comment
      {"#x=y", false, "", ""},
      {"a", false, "", ""},                             // shorter than two characters
      {"=", false, "", ""},
      {"", false, "", ""},
      {"abc", false, "", ""},                           // no "="
  };
  for (const auto& c : cases) {
    ControlEntry entry;
    EXPECT_EQ(parse_control_line(c.line, entry), c.taken) << c.line;
    if (c.taken) {
      EXPECT_EQ(entry.key, c.key) << c.line;
      EXPECT_EQ(entry.value, c.value) << c.line;
    }
  }
}

TEST(ControlLine, KeysAndTrueCompareWithoutCase) {
  EXPECT_TRUE(key_is("INGESTION", "ingestion"));
  EXPECT_TRUE(key_is("Micro Database", "micro database"));
  EXPECT_FALSE(key_is("ingestion ", "ingestion"));
  EXPECT_FALSE(key_is(std::string("ingestion\0x", 11), "ingestion"));
  for (const char* on : {"true", "TRUE", "True", "tRuE"}) EXPECT_TRUE(value_is_true(on)) << on;
  for (const char* off : {"yes", "1", "true ", " true", "", "false", "truee"}) {
    EXPECT_FALSE(value_is_true(off)) << off;
  }
}

class ControlFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& text) {
    path_ = ::testing::TempDir() + "control_" + std::to_string(getpid()) + ".txt";
    std::ofstream(path_, std::ios::binary) << text;
    return path_;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

TEST_F(ControlFileTest, ReadsTakenLinesInOrderAndDropsTheCarriageReturn) {
  std::vector<ControlEntry> entries;
  std::string error;
  ASSERT_EQ(read_control_file(write("# study\r\ninhalation=true\r\n\r\nx\r\nmicro database=m1\r\n"
                                    "last=no line end"),
                              entries, error),
            0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "inhalation");
  EXPECT_EQ(entries[0].value, "true");
  EXPECT_EQ(entries[1].value, "m1");
  EXPECT_EQ(entries[2].key, "last");
  EXPECT_EQ(entries[2].value, "no line end");
  // Numbered as the file's lines, skipped ones counted, so that a message can name them.
  EXPECT_EQ(entries[0].line, 2);
  EXPECT_EQ(entries[1].line, 5);
  EXPECT_EQ(entries[2].line, 6);
  EXPECT_EQ(line_text(entries[1]), "micro database=m1");
}

TEST_F(ControlFileTest, ALeadingByteOrderMarkIsNotData) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    std::vector<std::string> keys;  // of the taken lines, in order
  };
  const Case cases[] = {
      {bom + "inhalation=true\r\nmicro database=m1\r\n", {"inhalation", "micro database"}},
      // The mark before a comment leaves a comment.
      {bom + "# study\ningestion=true\n", {"ingestion"}},
      // Only the start of the file can hold the mark; elsewhere the bytes belong to the key.
      {"a=1\n" + bom + "b=2\n", {"a", bom + "b"}},
      // The mark takes no room of the 199 characters a line may hold.
      {bom + std::string(39, 'k') + "=" + std::string(159, 'v') + "\n", {std::string(39, 'k')}},
  };
  for (const auto& c : cases) {
    std::vector<ControlEntry> entries;
    std::string error;
    ASSERT_EQ(read_control_file(write(c.text), entries, error), 0) << error;
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(e.key);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(ControlFileTest, RefusesWhatDoesNotFitTheControlTable) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {std::string(40, 'k') + "=v\n", "ERROR! Control file line 1 has a key longer than 39"},
      {"a=b\nk=" + std::string(191, 'v') + "\n",
       "ERROR! Control file line 2 has a value longer than 190"},
      {"k=" + std::string(198, 'v') + "\n", "ERROR! Control file line 1 is longer than 199"},
  };
  for (const auto& c : cases) {
    std::vector<ControlEntry> entries;
    std::string error;
    EXPECT_EQ(read_control_file(write(c.text), entries, error), 1);
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  // The limits themselves are accepted, and a long comment is no line at all.
  std::vector<ControlEntry> entries;
  std::string error;
  EXPECT_EQ(read_control_file(write(std::string(39, 'k') + "=" + std::string(159, 'v') + "\n#" +
                                    std::string(300, 'c') + "\n"),
                              entries, error),
            0)
      << error;
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(ControlFileTest, MissingFileIsAnError) {
  std::vector<ControlEntry> entries;
  std::string error;
  EXPECT_EQ(read_control_file("/nonexistent/control.txt", entries, error), 1);
  EXPECT_EQ(error, "ERROR! Could not open control file.");
}

}  // namespace
}  // namespace quav
