// Reading the answers that Lumbra asks for: a decimal number, a time zone, a date.
#pragma once

#include <optional>
#include <string>

namespace met {

// One decimal number, blanks around it allowed ("40.245", "-74", "4.0245E1"); nothing for any
// other text, NaN or infinity.
std::optional<float> parseDecimalAnswer(const std::string& answer);

// Hours behind Greenwich of the zone letter that begins the answer: E 5, C 6, M 7, P 8 in either
// case; 0 for anything else, an empty answer included.
float timeZoneHours(const std::string& answer);

struct MonthDay {
  long month;
  long day;
};

// Two integers separated by a comma or blanks ("1,3", " 7, 15"); nothing for any other text.
std::optional<MonthDay> parseDateAnswer(const std::string& answer);

// A month of 1 to 12 and a day within it, 29 February included.
bool isCalendarDate(const MonthDay& date);

}  // namespace met
