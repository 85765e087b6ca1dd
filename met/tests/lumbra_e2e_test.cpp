// End-to-end runs of Lumbra: answers piped to its prompts, lumbra.out compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"

namespace met::testing {

using quav::testing::ScratchDir;
using RunResult = quav::testing::ProgramRun;
namespace {

// Lumbra prints no line ends after its prompts and does not echo the answers, so standard output
// is exactly these five strings run together.
const std::string kPrompts =
    " Input location latitude (decimal e.g. 40.245): "
    " Input location longitude (decimal e.g. 74.123): "
    " Input location time zone (E,C,M,P): "
    " Input Beginning Date (Month,day) : "
    " Input Ending Date: ";

// Builds the piped standard input, one LF-ended line per answer, in the order main asks for them.
std::string answers(const std::string& lat, const std::string& lon, const std::string& zone,
                    const std::string& begin, const std::string& end) {
  return lat + "\n" + lon + "\n" + zone + "\n" + begin + "\n" + end + "\n";
}

TEST(Lumbra, FirstDaysOfJanuaryAtTheExampleSite) {
  // The sunrise and sunset hours of 1 to 3 January at 40.245 N, 74.123 W, Eastern time, are the
  // worked example of the table; CR LF line ends and blanks around the answers change nothing.
  const std::string expected =
      " Julian Day= 001  Sunrise=  7.41  Sunset= 16.59\n"
      " Julian Day= 002  Sunrise=  7.41  Sunset= 16.60\n"
      " Julian Day= 003  Sunrise=  7.41  Sunset= 16.62\n";
  // The second input uses CR LF, with blanks around the numbers and around the date comma; it must
  // give the same table as the plain answers.
  for (const std::string& input : {answers("40.245", "74.123", "E", "1,1", "1,3"),
                                   std::string("40.245\r\n 74.123 \r\nE\r\n1, 1\r\n 1 ,3\r\n")}) {
    // Each input gets its own ScratchDir, so a lumbra.out left by one run cannot satisfy the next.
    ScratchDir dir;
    const RunResult run = dir.run(LUMBRA_EXE, input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kPrompts);
    // A successful run writes nothing to standard error.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("lumbra.out"), expected);
  }
}

TEST(Lumbra, TablesOfSitesAndDates) {
  // The source text is printed with any failed expectation, to show where the expected hours came
  // from.
  struct Case {
    std::string input;
    std::string expected;
    const char* source;
  };
  // The letter X, like any unknown letter, gives 0 zone hours, so at longitude 0 the offset is 0
  // and the times are local mean solar time.
  const Case cases[] = {
      {answers("40.245", "74.123", "E", "6,21", "6,21"),
       " Julian Day= 172  Sunrise=  4.53  Sunset= 19.40\n",
       "the worked example's summer solstice; one day when both dates are equal"},
      {answers("37.62", "122.38", "P", "7,15", "7,16"),
       " Julian Day= 196  Sunrise=  5.07  Sunset= 19.44\n"
       " Julian Day= 197  Sunrise=  5.08  Sunset= 19.44\n",
       "West coast in July: the formula evaluated independently in double precision (5.066514, "
       "19.444768; 5.077970, 19.436900), a few minutes inside published times, which count "
       "refraction and the sun's radius"},
      {answers("40.245", "74.123", "c", "1,1", "1,1"),
       " Julian Day= 001  Sunrise=  6.41  Sunset= 15.59\n",
       "lower-case c is Central time: one hour earlier than Eastern (7.407322, 16.588736)"},
      {answers("40.245", "74.123", "", "1,1", "1,1"),
       " Julian Day= 001  Sunrise= 12.41  Sunset= 21.59\n",
       "no zone letter: offset 0, five hours later than Eastern"},
      {answers("40.245", "74.123", "E", "2,29", "2,29"),
       " Julian Day= 060  Sunrise=  6.61  Sunset= 17.70\n",
       "29 February is day 31 + 29 = 60 (double precision: 6.606990, 17.703372)"},
      {answers("40.245", "74.123", "E", "3,1", "3,1"),
       " Julian Day= 060  Sunrise=  6.61  Sunset= 17.70\n",
       "1 March is day 31 + 28 + 1 = 60 as well: the table knows no leap years"},
      {answers("80", "0", "X", "1,1", "1,1"),
       " Julian Day= 001  Sunrise= 12.06  Sunset= 12.06\n",
       "polar night: sunrise = sunset = solar noon; on day 1 t = 0, so noon = 12 - 0.004289 + "
       "0.060783 = 12.056494"},
      {answers("-80", "0", "X", "1,1", "1,1"),
       " Julian Day= 001  Sunrise=  0.06  Sunset= 24.06\n",
       "polar day in the south: noon -/+ 12 hours, 12.056494 -/+ 12"},
      {answers("80", "0", "X", "6,21", "6,21"),
       " Julian Day= 172  Sunrise=  0.02  Sunset= 24.02\n",
       "polar day in the north in June: noon of day 172 is 12.024860 (double precision)"},
      {answers("90", "0", "X", "6,21", "6,21"),
       " Julian Day= 172  Sunrise=  0.02  Sunset= 24.02\n", "the north pole itself"},
      {answers("-90", "0", "X", "6,21", "6,21"),
       " Julian Day= 172  Sunrise= 12.02  Sunset= 12.02\n", "the south pole in June: polar night"},
      {answers("40.245", "360", "X", "1,1", "1,1"),
       " Julian Day= 001  Sunrise= 31.47  Sunset= 40.65\n",
       "the edge of the longitudes: offset 360 / 15 = 24 hours on the example's day 1, whose "
       "Eastern hours 7.407322 and 16.588736 hold 74.123 / 15 - 5 = -0.058467 (31.465789, 40.647203)"},
      {answers("40.245", "74.123", "E", "12,31", "1,1"), "",
       "an ending date before the beginning date: no record, and the old table is emptied"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // Pre-filling the file shows that each run truncates the old table; in the last case the file
    // ends up empty rather than keeping this line.
    dir.write("lumbra.out", "an older table that must not survive\n");
    const RunResult run = dir.run(LUMBRA_EXE, c.input);
    EXPECT_EQ(run.status, 0) << c.source << "\n" << run.err;
    EXPECT_EQ(run.out, kPrompts) << c.source;
    EXPECT_EQ(dir.read("lumbra.out"), c.expected) << c.source;
  }
}

TEST(Lumbra, RefusesBadAnswersBeforeTouchingTheTable) {
  struct Case {
    std::string input;
    const char* mentions;
  };
  // Covers text that is not a number, "nan" (read but not finite), out-of-range values, and dates
  // that fail to parse or are not calendar days. 1e30 is a finite float, so it reaches the
  // longitude range check. The last three inputs end before an answer is given; an empty input
  // ends at the latitude.
  const Case cases[] = {
      {answers("abc", "74", "E", "1,1", "1,2"), "latitude"},
      {answers("nan", "74", "E", "1,1", "1,2"), "latitude"},
      {answers("", "74", "E", "1,1", "1,2"), "latitude"},
      {answers("91", "74", "E", "1,1", "1,2"), "latitude"},
      {answers("-90.5", "74", "E", "1,1", "1,2"), "latitude"},
      {answers("40", "west", "E", "1,1", "1,2"), "longitude"},
      {answers("40", "1e30", "E", "1,1", "1,2"), "longitude must lie between -360 and 360"},
      {answers("40", "360.5", "E", "1,1", "1,2"), "longitude must lie between -360 and 360"},
      {answers("40", "-361", "E", "1,1", "1,2"), "longitude must lie between -360 and 360"},
      {answers("40", "74", "E", "13,1", "1,2"), "beginning date"},
      {answers("40", "74", "E", "0,5", "1,2"), "beginning date"},
      {answers("40", "74", "E", "1,32", "1,2"), "beginning date"},
      {answers("40", "74", "E", "1,0", "1,2"), "beginning date"},
      {answers("40", "74", "E", "2,30", "3,2"), "beginning date"},
      {answers("40", "74", "E", "1", "1,2"), "beginning date"},
      {answers("40", "74", "E", "1,2,3", "1,2"), "beginning date"},
      {answers("40", "74", "E", "1.5,2", "1,2"), "beginning date"},
      {answers("40", "74", "E", "1,1", "4,31"), "ending date"},
      {"", "latitude"},
      {"40\n74\n", "time zone"},
      {"40\n74\nE\n1,1\n", "ending date"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("lumbra.out", "old table\n");
    const RunResult run = dir.run(LUMBRA_EXE, c.input);
    EXPECT_EQ(run.status, 1) << c.input;
    // Only a substring of the message is checked, so its wording around the name may change.
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << c.input << "\n" << run.err;
    EXPECT_EQ(dir.read("lumbra.out"), "old table\n") << c.input;
  }
}

}  // namespace
}  // namespace met::testing
