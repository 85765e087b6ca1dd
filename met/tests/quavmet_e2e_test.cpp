// End-to-end runs of Quavmet: a small Halvic file and sunrise table in, precip.txt and the hourly
// file compared byte for byte with lines worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program_runner.h"

namespace met::testing {

using quav::testing::ScratchDir;
using RunResult = quav::testing::ProgramRun;
namespace {

const std::string kDialogue =
    " Quavmet Version 2, June 2005\n"
    " Enter the Input file name (i.e., Halvic format met data file name)\n"
    " Enter the LUMBRA file name\n"
    " Enter the Output file name\n";

const std::string kHeader =
    " DATE,HOUR,TimeZone,Wind Speed (m/s),Wind Direction (deg CW from N),Ambient Temp (K),"
    "Rural Mixing Height (m),Urban Mixing Height (m),Precipitation (m/day),"
    "Cumulative Precipitation (m),isDay,\n";

struct Hour {
  int year, month, day, hour;
  const char* flow;  // text, so that a field can hold NaN
  double speed, temperature, rural, urban;
  const char* rate;  // text, so that a field can leave its decimals implied
};

// One Halvic record, laid out with printf independently of the program's own reader: the unused
// fields hold stability 4, friction velocity 0.3, Monin-Obukhov length 100 and roughness 0.1.
std::string halvicRecord(const Hour& h) {
  char line[128];
  std::snprintf(line, sizeof line, "%2d%2d%2d%2d%9s%9.4f%6.1f%2d%7.1f%7.1f%9.4f%10.1f%8.4f%4d%7s\n",
                h.year, h.month, h.day, h.hour, h.flow, h.speed, h.temperature, 4, h.rural, h.urban,
                0.3, 100.0, 0.1, 0, h.rate);
  return line;
}

std::string halvicFile(const std::vector<Hour>& hours) {
  std::string text = "SAMPLE STATION 99999  TEST FIXTURE\n";
  for (const auto& h : hours) text += halvicRecord(h);
  return text;
}

// Two days that end and begin a month, with hours left out where nothing happens.
const std::vector<Hour> kTwoDays = {
    {99, 1, 31, 1, "90.0000", 3.0, 271.3, 650.0, 700.0, "0.00"},
    {99, 1, 31, 7, "180.0000", 0.0, 270.9, 10.0, 15.5, "0.00"},    // calm, low mixing heights
    {99, 1, 31, 8, "270.0000", 0.5, 272.4, 650.0, 700.0, "0.00"},
    {99, 1, 31, 19, "NaN", 2.25, 275.0, 650.0, 700.0, "0.00"},     // variable direction
    {99, 1, 31, 20, "0.0000", 4.1234, 274.2, 650.0, 700.0, "0.00"},
    {99, 1, 31, 23, "359.9999", 3.0, 273.0, 650.0, 700.0, "1.00"}, // spell across midnight
    {99, 1, 31, 24, "225.0000", 3.0, 273.0, 650.0, 700.0, "2.00"},
    {99, 2, 1, 1, "225.0000", 3.0, 273.0, 650.0, 700.0, "0.50"},
    {99, 2, 1, 2, "225.0000", 3.0, 273.0, 650.0, 700.0, "0.00"},
    {99, 2, 1, 9, "225.0000", 3.0, 273.0, 650.0, 700.0, "0.00"},
    {99, 2, 1, 18, "225.0000", 3.0, 273.0, 650.0, 700.0, "0.00"},
    {99, 2, 1, 23, "225.0000", 3.0, 273.0, 650.0, 700.0, "0.40"},  // spell that ends the file
    {99, 2, 1, 24, "225.0000", 3.0, 273.0, 650.0, 700.0, "1.20"},
};

const std::string kTwoDayTable =
    " Julian Day= 031  Sunrise=  6.25  Sunset= 18.30\n"
    " Julian Day= 032  Sunrise=  7.80  Sunset= 16.59\n";

const char* const kInputName = "a_rather_long_halvic_input_file.dat";  // longer than 20 characters
const char* const kOutputName = "hourly_met_output_file.csv";

std::string dialogueAnswers(const std::string& input, const std::string& table, const std::string& output) {
  return input + "\n" + table + "\n" + output + "\n";
}

TEST(Quavmet, ConvertsTwoDaysByHand) {
  ScratchDir dir;
  dir.write(kInputName, halvicFile(kTwoDays));
  dir.write("lumbra.out", kTwoDayTable);
  dir.write("precip.txt", std::string(40, 'x') + "\nstale lines\nthat must go\n");
  dir.write(kOutputName, std::string(500, 'y') + "\n");

  // A trailing blank and CR are not part of a file name.
  const RunResult run = dir.run(QUAVMET_EXE, std::string(kInputName) + " \r\nlumbra.out\r\n" + kOutputName + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Day 1: whole part of 6.25 plus 1 is 7, of 18.30 is 18; day 2: 7.80 gives 8, 16.59 gives 16.
  EXPECT_EQ(run.out, kDialogue + " Precip file successfully written\n"
                                 " Sunrise=   7.0  Sunset=  18.0\n"
                                 " Sunrise=   8.0  Sunset=  16.0\n");

  // Spell 1.00 + 2.00 + 0.50 = 3.50 closed by the dry hour 2; spell 0.40 + 1.20 = 1.60 closed by
  // the end of the file, with no dry line after it.
  EXPECT_EQ(dir.read("precip.txt"),
            "  0.00\n  0.00\n  0.00\n  0.00\n  0.00\n  3.50\n  3.50\n  3.50\n  0.00\n  0.00\n"
            "  0.00\n  1.60\n  1.60\n");

  // Direction: flow + 180 below 180, flow - 180 from 180 on, 0 for NaN. Speed at least 0.75,
  // mixing heights at least 20. Precipitation: rate x 24 x 0.001 (1.00 -> 0.024, 0.40 -> 0.0096);
  // spell: total x 0.001. Daylight: sunrise <= hour <= sunset with the adjusted hours above.
  EXPECT_EQ(dir.read(kOutputName),
            kHeader +
            " 1/31/1999,   0,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,0.00000,0.00000, 0\n"
            " 1/31/1999,   6,EST,   0.7500,   0.0000, 270.9,   20.0,   20.0,0.00000,0.00000, 0\n"
            " 1/31/1999,   7,EST,   0.7500,  90.0000, 272.4,  650.0,  700.0,0.00000,0.00000, 1\n"
            " 1/31/1999,  18,EST,   2.2500,   0.0000, 275.0,  650.0,  700.0,0.00000,0.00000, 1\n"
            " 1/31/1999,  19,EST,   4.1234, 180.0000, 274.2,  650.0,  700.0,0.00000,0.00000, 0\n"
            " 1/31/1999,  22,EST,   3.0000, 179.9999, 273.0,  650.0,  700.0,0.02400,0.00350, 0\n"
            " 1/31/1999,  23,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.04800,0.00350, 0\n"
            " 2/ 1/1999,   0,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.01200,0.00350, 0\n"
            " 2/ 1/1999,   1,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.00000,0.00000, 0\n"
            " 2/ 1/1999,   8,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.00000,0.00000, 1\n"
            " 2/ 1/1999,  17,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.00000,0.00000, 0\n"
            " 2/ 1/1999,  22,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.00960,0.00160, 0\n"
            " 2/ 1/1999,  23,EST,   3.0000,  45.0000, 273.0,  650.0,  700.0,0.02880,0.00160, 0\n");
}

TEST(Quavmet, YearsImpliedDecimalsAndLargeSpells) {
  // No record of hour 1: no table line is read, and sunrise and sunset stay 0, so no hour but 0
  // would be daylight.
  const std::vector<Hour> hours = {
      {99, 12, 31, 24, "90.0000", 3.0, 271.3, 650.0, 700.0, "    150"},  // 1.50 with the point implied
      {40, 1, 1, 2, "90.0000", 3.0, 271.3, 650.0, 700.0, "0.00"},
      {39, 1, 1, 2, "90.0000", 3.0, 271.3, 650.0, 700.0, "600.00"},
      {5, 1, 1, 2, "90.0000", 3.0, 271.3, 650.0, 700.0, "500.00"},
  };
  ScratchDir dir;
  dir.write("met.dat", halvicFile(hours));
  dir.write("lumbra.out", "");
  const RunResult run = dir.run(QUAVMET_EXE, dialogueAnswers("met.dat", "lumbra.out", "out.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kDialogue + " Precip file successfully written\n");

  // 600 + 500 = 1100.00 mm needs 7 columns: the line widens and reads back whole as 1.1 m.
  EXPECT_EQ(dir.read("precip.txt"), "  1.50\n  0.00\n1100.00\n1100.00\n");
  // Years 99, 40, 39, 05 are 1999, 1940, 2039, 2005. 1.50 mm/h is 0.036 m/day; 600 and 500 mm/h
  // are 14.4 and 12.0 m/day, too wide for 7 columns with 5 decimals.
  EXPECT_EQ(dir.read("out.csv"),
            kHeader +
            "12/31/1999,  23,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,0.03600,0.00150, 0\n"
            " 1/ 1/1940,   1,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,0.00000,0.00000, 0\n"
            " 1/ 1/2039,   1,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,*******,1.10000, 0\n"
            " 1/ 1/2005,   1,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,*******,1.10000, 0\n");
}

TEST(Quavmet, FieldsItDoesNotUseMayHoldAnyNumber) {
  // Friction velocity, Monin-Obukhov length and roughness (columns 49-57, 58-67, 68-75) are read
  // but never used: NaN or an infinite length (neutral air) must not cost the hour or the run.
  std::string record = halvicRecord(kTwoDays[0]);
  record.replace(48, 9, "      NaN");
  record.replace(57, 10, "  Infinity");
  record.replace(67, 8, "    -Inf");
  ScratchDir dir;
  dir.write("met.dat", "HEADER\n" + record);
  dir.write("lumbra.out", kTwoDayTable);
  const RunResult run = dir.run(QUAVMET_EXE, dialogueAnswers("met.dat", "lumbra.out", "out.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("precip.txt"), "  0.00\n");
  // The same hour as the first line of the two-day case: flow 90 gives 270, hour 0 is before 7.
  EXPECT_EQ(dir.read("out.csv"),
            kHeader + " 1/31/1999,   0,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,0.00000,0.00000, 0\n");
}

TEST(Quavmet, RefusesBadInputsBeforeWritingAnything) {
  const std::string good = halvicFile(kTwoDays);
  std::string badSpeed = good;
  // Line 3 of the file is the second hour record; its wind speed is in columns 18-26.
  const size_t line3 = badSpeed.find('\n', badSpeed.find('\n') + 1) + 1;
  badSpeed.replace(line3 + 17, 9, "  abc    ");
  std::string badTable = kTwoDayTable;
  badTable.replace(27, 5, "*****");

  struct Case {
    const char* what;
    std::optional<std::string> input, table;  // nothing: the file is not there
    std::string answers;
    std::vector<std::string> mentions;
  };
  const Case cases[] = {
      {"missing input file", std::nullopt, kTwoDayTable, dialogueAnswers("nothere.dat", "lumbra.out", "out.csv"),
       {"nothere.dat"}},
      {"missing table", good, std::nullopt, dialogueAnswers("met.dat", "nothere.out", "out.csv"), {"nothere.out"}},
      {"short table", good, kTwoDayTable.substr(0, 48), dialogueAnswers("met.dat", "lumbra.out", "out.csv"),
       {"lumbra.out", "holds only 1 day lines", "needs 2"}},
      {"unreadable record", badSpeed, kTwoDayTable, dialogueAnswers("met.dat", "lumbra.out", "out.csv"),
       {"met.dat", "line 3", "wind speed"}},
      {"unreadable table line", good, badTable, dialogueAnswers("met.dat", "lumbra.out", "out.csv"),
       {"lumbra.out", "line 1"}},
      {"empty input file", "", kTwoDayTable, dialogueAnswers("met.dat", "lumbra.out", "out.csv"),
       {"met.dat", "header"}},
      {"output over the input", good, kTwoDayTable, dialogueAnswers("met.dat", "lumbra.out", "met.dat"),
       {"met.dat"}},
      {"output over the work file", good, kTwoDayTable,
       dialogueAnswers("met.dat", "lumbra.out", "./precip.txt"), {"precip.txt"}},
      {"input ends early", good, kTwoDayTable, "met.dat\nlumbra.out\n", {"output file"}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.input) dir.write("met.dat", *c.input);
    if (c.table) dir.write("lumbra.out", *c.table);
    const RunResult run = dir.run(QUAVMET_EXE, c.answers);
    EXPECT_NE(run.status, 0) << c.what;
    for (const auto& word : c.mentions)
      EXPECT_NE(run.err.find(word), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(dir.exists("precip.txt")) << c.what;
    EXPECT_FALSE(dir.exists("out.csv")) << c.what;
    if (c.input) {
      EXPECT_EQ(dir.read("met.dat"), *c.input) << c.what;
    }
  }
}

TEST(Quavmet, RecordsCutShortAreReadAsBlanksWithAWarning) {
  // Line 3 (the hour-7 record) stops before its precipitation rate, line 4 (the last, hour 8) in
  // the middle of its rural mixing height: "  65" with one implied decimal is 6.5.
  std::string text = halvicFile({kTwoDays[0], kTwoDays[1], kTwoDays[2]});
  const size_t line3 = text.find('\n', text.find('\n') + 1) + 1;
  const size_t line4 = text.find('\n', line3) + 1;
  text = text.substr(0, line3) + halvicRecord(kTwoDays[1]).substr(0, 79) + "\n" +
         halvicRecord(kTwoDays[2]).substr(0, 38);
  ASSERT_EQ(line4, line3 + 87);
  ScratchDir dir;
  dir.write("met.dat", text);
  dir.write("lumbra.out", kTwoDayTable);
  const RunResult run = dir.run(QUAVMET_EXE, dialogueAnswers("met.dat", "lumbra.out", "out.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "Quavmet: warning: \"met.dat\", line 3: the record ends at column 79 of 86; the missing "
            "columns are read as blank\n"
            "Quavmet: warning: \"met.dat\", line 4: the record ends at column 38 of 86; the missing "
            "columns are read as blank\n");
  EXPECT_EQ(run.out, kDialogue + " Precip file successfully written\n"
                                 " Sunrise=   7.0  Sunset=  18.0\n");
  EXPECT_EQ(dir.read("precip.txt"), "  0.00\n  0.00\n  0.00\n");
  // The blanks read as they always did: 6.5 m and a blank urban height are raised to 20.
  EXPECT_EQ(dir.read("out.csv"),
            kHeader +
            " 1/31/1999,   0,EST,   3.0000, 270.0000, 271.3,  650.0,  700.0,0.00000,0.00000, 0\n"
            " 1/31/1999,   6,EST,   0.7500,   0.0000, 270.9,   20.0,   20.0,0.00000,0.00000, 0\n"
            " 1/31/1999,   7,EST,   0.7500,  90.0000, 272.4,   20.0,   20.0,0.00000,0.00000, 1\n");
}

TEST(Quavmet, AnOutputItCannotWriteLeavesTheEarlierFilesAsTheyWere) {
  const std::string earlierPrecip = "  9.99\n";
  const std::string earlierOutput = "an earlier run's output\n";
  struct Case {
    const char* what;
    std::string outputName;
    bool precipIsDirectory;
    bool outputExists;
    const char* mentions;
  };
  const Case cases[] = {
      {"the output's directory is missing", "nodir/out.csv", false, false, "nodir/out.csv"},
      {"precip.txt is a directory", "out.csv", true, true, "precip.txt"},
      {"precip.txt is a directory and the output is new", "out.csv", true, false, "precip.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("met.dat", halvicFile(kTwoDays));
    dir.write("lumbra.out", kTwoDayTable);
    if (c.precipIsDirectory) {
      std::filesystem::create_directory(dir.work() / "precip.txt");
    } else {
      dir.write("precip.txt", earlierPrecip);
    }
    if (c.outputExists) dir.write(c.outputName, earlierOutput);
    const RunResult run = dir.run(QUAVMET_EXE, dialogueAnswers("met.dat", "lumbra.out", c.outputName));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    if (!c.precipIsDirectory) {
      EXPECT_EQ(dir.read("precip.txt"), earlierPrecip);
    }
    if (c.outputExists) {
      EXPECT_EQ(dir.read(c.outputName), earlierOutput);
    } else {
      EXPECT_FALSE(dir.exists(c.outputName));
    }
  }
}

TEST(Quavmet, BundledSampleThroughBothTools) {
  // The sample holds 48 hours, 15 and 16 July 1990, at 37.62 N, 122.38 W, Pacific time.
  ScratchDir dir;
  const RunResult lumbra = dir.run(LUMBRA_EXE, "37.62\n122.38\nP\n7,15\n7,16\n");
  ASSERT_EQ(lumbra.status, 0) << lumbra.err;
  const RunResult run =
      dir.run(QUAVMET_EXE, dialogueAnswers(MET_SAMPLE_DIR "/halvic_sample.txt", "lumbra.out", "sample.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  // Sunrise 5.07 and 5.08 give 6, sunset 19.44 gives 19 (the West-coast case of the Lumbra tests).
  EXPECT_EQ(run.out, kDialogue + " Precip file successfully written\n"
                                 " Sunrise=   6.0  Sunset=  19.0\n"
                                 " Sunrise=   6.0  Sunset=  19.0\n");

  const std::string precip = dir.read("precip.txt");
  EXPECT_EQ(std::count(precip.begin(), precip.end(), '\n'), 48);
  const std::string csv = dir.read("sample.csv");
  ASSERT_EQ(csv.compare(0, kHeader.size(), kHeader), 0);
  size_t lines = 0;
  for (size_t at = kHeader.size(); at < csv.size(); at = csv.find('\n', at) + 1) {
    EXPECT_EQ(csv.find('\n', at) - at, 81u) << "data line " << lines + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 48u);
}

}  // namespace
}  // namespace met::testing
