// Verdance's command line and control file: which file is read, the trace switch, the analysis
// keys, and the exact refusals.
#include "ctrl_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "program_runner.h"
#include "trace.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

// Runs in a scratch directory, since the default control file is "control.txt" of the current
// directory.
class CtrlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(chdir(dir_.work().c_str()), 0);
    g_verbose = false;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous_), 0);
    g_verbose = false;
  }

  // Parses the words as a command line; returns what went to standard error.
  std::string Parse(std::vector<std::string> words, CCtrlFile& control, bool& accepted) {
    words.insert(words.begin(), "Verdance");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    ::testing::internal::CaptureStderr();
    accepted = CCtrlFile::ParseCommandLine(control, static_cast<int>(argv.size()), argv.data());
    return ::testing::internal::GetCapturedStderr();
  }

  qt::ScratchDir dir_;
  char previous_[4096] = {};
};

TEST_F(CtrlFileTest, CommandLines) {
  const std::string screening = "Ecological Risk Output Database=er_out\nScreening Analysis=true\n";
  for (const char* name : {"control.txt", "my control.txt", "quoted.txt"}) {
    dir_.write(name, screening);
  }
  struct Case {
    std::vector<std::string> words;
    bool accepted;
    bool verbose;
    std::string file;  // the control file read
    std::string err;
  };
  const Case cases[] = {
      {{}, true, false, "control.txt", ""},
      {{"-v"}, true, true, "control.txt", ""},
      {{"-V"}, true, true, "control.txt", ""},
      {{"my control.txt"}, true, false, "my control.txt", ""},
      {{"-v", "my control.txt"}, true, true, "my control.txt", ""},
      {{"my control.txt", "-V"}, true, true, "my control.txt", ""},
      {{"-v", "-V"}, true, true, "control.txt", ""},
      // A name in double quotes, as a shell that keeps them passes it, is opened without them.
      {{"\"quoted.txt\""}, true, false, "quoted.txt", ""},
      {{"a.txt", "b.txt"},
       false,
       false,
       "",
       "Error: too many arguments in command line string: 'a.txt, b.txt'\n"},
      {{"-v", "a.txt", "b.txt"},
       false,
       false,
       "",
       "Error: Too many arguments in command line string: '-v, a.txt, b.txt'\n"},
      {{"missing.txt"},
       false,
       false,
       "missing.txt",
       "CCtrlFile: ERROR! Could not open control file missing.txt.\n"},
  };
  for (const auto& c : cases) {
    g_verbose = false;
    CCtrlFile control;
    bool accepted = false;
    const std::string err = Parse(c.words, control, accepted);
    const std::string what = c.words.empty() ? "(none)" : c.words[0];
    EXPECT_EQ(accepted, c.accepted) << what;
    EXPECT_EQ(g_verbose, c.verbose) << what;
    EXPECT_EQ(err, c.err) << what;
    EXPECT_EQ(control.controlFileName, c.file) << what;
    if (c.accepted) {
      EXPECT_EQ(control.outputDatabase, "er_out") << what;
      EXPECT_TRUE(control.screening) << what;
    }
  }
}

TEST_F(CtrlFileTest, ControlFiles) {
  struct Case {
    std::string text;
    bool accepted;
    bool screening;
    bool probabilistic;
    std::string err;
  };
  const Case cases[] = {
      {"Screening Analysis=TRUE\n", true, true, false, ""},
      {"screening analysis=tRuE\r\n", true, true, false, ""},
      {"Screening Analysis=yes\n", false, false, false, "Error: No analysis type was specified.\n"},
      // A "true" line cannot be undone by a later one.
      {"Screening Analysis=true\nScreening Analysis=false\n", true, true, false, ""},
      {"Screening Analysis=true\nProbabilistic Analysis=TRUE\n", false, true, true,
       "Error: Multiple analysis types were specified.\n"},
      // The probabilistic analysis is a valid choice here; the run refuses it.
      {"Probabilistic Analysis=true\n", true, false, true, ""},
      // A blank before "=" belongs to the key, a comment is no line, CR LF ends are not data.
      {"Screening Analysis =true\n# Screening Analysis=true\n", false, false, false,
       "Error: No analysis type was specified.\n"},
      {"Screening Analysis= true\n", false, false, false,
       "Error: No analysis type was specified.\n"},
      // A UTF-8 byte-order mark at the start of the file is not data; further on it is.
      {"\xEF\xBB\xBF" "Screening Analysis=true\n", true, true, false, ""},
      {"# study\n\xEF\xBB\xBF" "Screening Analysis=true\n", false, false, false,
       "Error: No analysis type was specified.\n"},
  };
  for (const auto& c : cases) {
    dir_.write("control.txt", c.text);
    CCtrlFile control;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(control.Read("control.txt"), c.accepted) << c.text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.text;
    EXPECT_EQ(control.screening, c.screening) << c.text;
    EXPECT_EQ(control.probabilistic, c.probabilistic) << c.text;
  }
}

TEST_F(CtrlFileTest, DatabaseNameAndNumbers) {
  dir_.write("control.txt",
             "ecological risk output database=first\r\n"
             "Ecological Risk Output Database=er=2 \r\n"  // the last line wins, "=" and blank kept
             "Number of Realizations=25 runs\n"
             "Randomization Seed= -7\n"
             "Other Key=ignored\n"
             "Screening Analysis=true");  // no line end at the end
  CCtrlFile control;
  ASSERT_TRUE(control.Read("control.txt"));
  EXPECT_EQ(control.outputDatabase, "er=2 ");
  EXPECT_EQ(control.realizations, 25);
  EXPECT_EQ(control.seed, -7);
  EXPECT_TRUE(control.cudralDatabase.empty());
  EXPECT_TRUE(control.effectsDatabase.empty());

  // Leading integers as the keys take them: 0 without one, the range's end beyond it.
  const std::pair<const char*, int> numbers[] = {
      {"abc", 0},
      {"", 0},
      {"+12", 12},
      {" 40x", 40},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : numbers) EXPECT_EQ(LeadingInteger(text), value) << text;
}

}  // namespace
}  // namespace verdance
