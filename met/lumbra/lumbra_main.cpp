// Lumbra: asks for a site and a range of days and writes their sunrise and sunset hours to lumbra.out.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "answers.h"
#include "solar.h"
#include "sunrise_record.h"
#include "text_input.h"

namespace {

// The table always goes to this name in the working directory; an accepted run truncates and
// rewrites it.
const char* const kTableFile = "lumbra.out";

// Flushes standard output first so a prompt already printed comes before the message on standard
// error. It exits with status 1, which the tests check, and never returns, so callers may
// dereference an optional right after a failed check.
[[noreturn]] void fail(const std::string& message) {
  std::cout.flush();
  std::cerr << "\nLumbra: " << message << '\n';
  std::exit(1);
}

// The prompt has no line end, so the answer is typed on the same line. End of input stops the run
// and names the answer that never came, e.g. "the input ended before the time zone was given".
std::string ask(const char* prompt, const char* what) {
  std::cout << prompt << std::flush;
  auto answer = met::readLine(std::cin);
  if (!answer) fail(std::string("the input ended before the ") + what + " was given");
  return *answer;
}

float askDecimal(const char* prompt, const char* what) {
  const std::string answer = ask(prompt, what);
  const auto value = met::parseDecimalAnswer(answer);
  if (!value) fail(std::string("the ") + what + " must be a decimal number, not \"" + answer + "\"");
  return *value;
}

// A parse failure and a date outside the calendar get separate messages: "2,30" parses as two
// integers but fails isCalendarDate, so the run stops with "is not a day of the year".
met::MonthDay askDate(const char* prompt, const char* what) {
  const std::string answer = ask(prompt, what);
  const auto date = met::parseDateAnswer(answer);
  if (!date) fail(std::string("the ") + what + " must be a month and a day, e.g. 1,31, not \"" + answer + "\"");
  if (!met::isCalendarDate(*date))
    fail(std::string("the ") + what + " " + std::to_string(date->month) + "," +
         std::to_string(date->day) + " is not a day of the year (months 1 to 12, 29 February allowed)");
  return *date;
}

}  // namespace

int main() {
  // Every answer is checked before lumbra.out is opened, so a refused run leaves the old table.
  const float latitude = askDecimal(" Input location latitude (decimal e.g. 40.245): ", "latitude");
  // Checked straight after the answer, so a bad latitude stops the run before the longitude prompt
  // is printed.
  if (latitude < -90.0f || latitude > 90.0f) {
    std::ostringstream text;
    text << "the latitude must lie between -90 and 90 degrees, not " << latitude;
    fail(text.str());
  }
  const float longitude = askDecimal(" Input location longitude (decimal e.g. 74.123): ", "longitude");
  // A longitude beyond a full turn either way is no place; it would only fill the table with asterisks.
  if (longitude < -360.0f || longitude > 360.0f) {
    std::ostringstream text;
    text << "the longitude must lie between -360 and 360 degrees, not " << longitude;
    fail(text.str());
  }
  // The zone answer is never refused: an unknown letter or an empty line gives 0 hours.
  const float zoneHours = met::timeZoneHours(ask(" Input location time zone (E,C,M,P): ", "time zone"));
  const met::MonthDay first = askDate(" Input Beginning Date (Month,day) : ", "beginning date");
  const met::MonthDay last = askDate(" Input Ending Date: ", "ending date");

  const float latRadians = latitude / met::kRad;
  const float sinLat = std::sin(latRadians);
  const float cosLat = std::cos(latRadians);
  // Degrees of longitude become hours at 15 degrees per hour, less the zone's hours; e.g. 74.123 /
  // 15 - 5 = -0.058467, which SUN adds to both sunrise and sunset.
  const float offset = longitude / 15.0f - zoneHours;
  const int firstDay = met::JULDAY(static_cast<int>(first.month), static_cast<int>(first.day));
  const int lastDay = met::JULDAY(static_cast<int>(last.month), static_cast<int>(last.day));

  // This is opened only after every answer has passed, so trunc empties an old table only on an
  // accepted run. When lastDay is before firstDay the loop writes nothing and the file is left
  // empty.
  std::ofstream table(kTableFile, std::ios::out | std::ios::trunc);
  if (!table) fail(std::string("cannot create ") + kTableFile);
  for (int day = firstDay; day <= lastDay; ++day) {
    const met::SunTimes times = met::SUN(day, sinLat, cosLat, met::kRad, offset);
    table << met::formatSunriseRecord({day, times.sunrise, times.sunset}) << '\n';
  }
  // An error while flushing on close shows only in the stream state afterwards, so the check comes
  // after close.
  table.close();
  if (!table) fail(std::string("cannot write ") + kTableFile);
  return 0;
}
