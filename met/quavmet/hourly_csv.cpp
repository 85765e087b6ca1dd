// The hourly comma-separated record: one input hour turned into the output's units and columns.
#include "hourly_csv.h"

#include <algorithm>
#include <cmath>

#include "fixed_writer.h"

namespace met {
namespace {

// convertHour raises calmer winds to this floor with std::max; e.g. 0.2 m/s is written as 0.75.
constexpr float kMinimumWindSpeed = 0.75f;      // m/s
constexpr float kMinimumMixingHeight = 20.0f;   // m
constexpr float kHalfTurn = 180.0f;             // degrees
constexpr float kHoursPerDay = 24.0f;
constexpr float kMetresPerMillimetre = 0.001f;
// Sunrise is truncated and then moved one hour later, so the hour in which the sun rises is not
// daylight: 7.41 gives 8, while sunset 16.59 gives 16.
constexpr float kSunriseHourShift = 1.0f;
// Two-digit years from 40 to 99 become 1940 to 1999, and years from 0 to 39 become 2000 to 2039.
constexpr long kYearPivot = 40;

}  // namespace

DaylightHours daylightHours(const SunriseRecord& table) {
  return DaylightHours{std::trunc(table.sunrise) + kSunriseHourShift, std::trunc(table.sunset)};
}

HourlyCsvRecord convertHour(const MetHourRecord& input, float spellTotal, const DaylightHours& daylight) {
  HourlyCsvRecord out;
  out.month = input.month;
  out.day = input.day;
  out.year = input.year + (input.year >= kYearPivot ? 1900 : 2000);
  // Input hours run 1 to 24 and output hours 0 to 23.
  out.hour = input.hour - 1;

  // The file gives the direction the wind blows towards; the output wants where it comes from.
  const float flow = input.flowVector;
  // A NaN fails the >= test and would come out of the addition as NaN, so it is given 0 here.
  // Otherwise 90 becomes 270 and 200 becomes 20.
  if (std::isnan(flow)) out.windDirection = 0.0f;
  else out.windDirection = flow >= kHalfTurn ? flow - kHalfTurn : flow + kHalfTurn;

  out.windSpeed = std::max(input.windSpeed, kMinimumWindSpeed);
  out.temperature = input.temperature;
  out.ruralMixingHeight = std::max(input.ruralMixingHeight, kMinimumMixingHeight);
  out.urbanMixingHeight = std::max(input.urbanMixingHeight, kMinimumMixingHeight);
  // Converts mm per hour to m per day: 2 mm/h * 24 * 0.001 = 0.048.
  out.precipitation = input.precipitationRate * kHoursPerDay * kMetresPerMillimetre;
  out.spellPrecipitation = spellTotal * kMetresPerMillimetre;

  const float hour = static_cast<float>(out.hour);
  // Both ends are inclusive: with first 8 and last 16, hours 8 to 16 get 1.
  out.isDay = (daylight.first <= hour && hour <= daylight.last) ? 1 : 0;
  return out;
}

std::string hourlyCsvHeader() {
  return " DATE,HOUR,TimeZone,Wind Speed (m/s),Wind Direction (deg CW from N),Ambient Temp (K),"
         "Rural Mixing Height (m),Urban Mixing Height (m),Precipitation (m/day),"
         "Cumulative Precipitation (m),isDay,";
}

std::string formatHourlyCsvRecord(const HourlyCsvRecord& r) {
  return formatInteger(r.month, 2) + "/" + formatInteger(r.day, 2) + "/" + formatInteger(r.year, 4) +
         "," + formatInteger(r.hour, 4) + ",EST," + formatFixed(r.windSpeed, 9, 4) + "," +
         formatFixed(r.windDirection, 9, 4) + "," + formatFixed(r.temperature, 6, 1) + "," +
         formatFixed(r.ruralMixingHeight, 7, 1) + "," + formatFixed(r.urbanMixingHeight, 7, 1) + "," +
         formatFixed(r.precipitation, 7, 5) + "," + formatFixed(r.spellPrecipitation, 7, 5) + "," +
         formatInteger(r.isDay, 2);
}

}  // namespace met
