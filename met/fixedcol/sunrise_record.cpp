// The day record of lumbra.out: the sunrise and sunset hours of one day of the year.
#include "sunrise_record.h"

#include <cmath>

#include "fixed_reader.h"
#include "fixed_writer.h"

namespace met {

std::string formatSunriseRecord(const SunriseRecord& record) {
  return " Julian Day= " + formatIntegerZeroPadded(record.day, 3) + "  Sunrise= " +
         formatFixed(record.sunrise, 5, 2) + "  Sunset= " + formatFixed(record.sunset, 5, 2);
}

std::optional<SunriseRecord> readSunriseHours(const std::string& line) {
  const auto sunrise = readFixed(columns(line, 27, 32), 2);
  const auto sunset = readFixed(columns(line, 42, 47), 2);
  if (!sunrise || !sunset || !std::isfinite(*sunrise) || !std::isfinite(*sunset)) return std::nullopt;
  SunriseRecord record;
  record.sunrise = *sunrise;
  record.sunset = *sunset;
  return record;
}

}  // namespace met
