// The day record of lumbra.out: the sunrise and sunset hours of one day of the year.
#pragma once

#include <optional>
#include <string>

namespace met {

struct SunriseRecord {
  int day = 0;          // day of the year, 1 to 365
  float sunrise = 0.0f; // hours, local standard time
  float sunset = 0.0f;
};

// The 47-character line, without its line end.
std::string formatSunriseRecord(const SunriseRecord& record);

// The two hours of a line: columns 27-32 and 42-47, each with two implied decimals. The day
// number is not read. Nothing when either field is not a finite number.
std::optional<SunriseRecord> readSunriseHours(const std::string& line);

}  // namespace met
