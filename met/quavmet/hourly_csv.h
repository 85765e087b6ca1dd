// The hourly comma-separated record: one input hour turned into the output's units and columns.
#pragma once

#include <string>

#include "met_hour_record.h"
#include "sunrise_record.h"

namespace met {

// The hours of a day that count as daylight: whole hours from the table's sunrise and sunset.
struct DaylightHours {
  float first = 0.0f;
  float last = 0.0f;
};

// The hour after the one in which the sun rises, to the hour in which it sets.
DaylightHours daylightHours(const SunriseRecord& table);

struct HourlyCsvRecord {
  long month = 0;
  long day = 0;
  long year = 0;  // four digits
  long hour = 0;  // 0 to 23
  float windSpeed = 0.0f;       // m/s
  float windDirection = 0.0f;   // degrees clockwise from north, where the wind comes from
  float temperature = 0.0f;     // K
  float ruralMixingHeight = 0.0f;
  float urbanMixingHeight = 0.0f;
  float precipitation = 0.0f;        // m per day
  float spellPrecipitation = 0.0f;   // m
  int isDay = 0;
};

// The output hour of an input record, given the total of the wet spell it belongs to (mm) and the
// day's daylight hours.
HourlyCsvRecord convertHour(const MetHourRecord& input, float spellTotal, const DaylightHours& daylight);

// The header line of the output file, without its line end.
std::string hourlyCsvHeader();

// The 81-character line of one hour, without its line end.
std::string formatHourlyCsvRecord(const HourlyCsvRecord& record);

}  // namespace met
