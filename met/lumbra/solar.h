// Day of the year and the sunrise and sunset hours of a day, in single precision.
#pragma once

namespace met {

// Degrees per radian, as the single-precision constant the table has always used.
constexpr float kRad = 57.29578f;

// Days in each month, entry m + 1 for month m; entry 1 (index 0 here) is 0. No leap years.
constexpr int MonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day of the year of a month (1 to 12) and a day of it; 29 February is day 60, like 1 March.
int JULDAY(int month, int day);

struct SunTimes {
  float sunrise;  // hours, local standard time
  float sunset;
};

// Sunrise and sunset of day `day` of the year; `offset` is the hours from local mean solar time
// to local standard time. Where the sun does not rise the day is a point at solar noon, where it
// does not set a 24-hour span around it.
SunTimes SUN(int day, float sinLat, float cosLat, float rad, float offset);

}  // namespace met
