// One hour record of a Halvic-format meteorological file, read from its fixed columns.
#pragma once

#include <string>

namespace met {

// A record fills columns 1 to 86; a shorter line reads as if it went on in blanks.
constexpr size_t kMetHourRecordColumns = 86;

struct MetHourRecord {
  long year = 0;  // last two digits
  long month = 0;
  long day = 0;
  long hour = 0;  // 1 to 24
  float flowVector = 0.0f;  // degrees, the direction the wind blows towards; may be NaN
  float windSpeed = 0.0f;   // m/s
  float temperature = 0.0f; // K
  long stabilityClass = 0;
  float ruralMixingHeight = 0.0f;  // m
  float urbanMixingHeight = 0.0f;  // m
  // Not used by the converter; read as they stand, NaN and infinity included.
  float frictionVelocity = 0.0f;
  float moninObukhovLength = 0.0f;
  float roughnessLength = 0.0f;
  long precipitationCode = 0;
  float precipitationRate = 0.0f;  // mm per hour
};

// Reads one record; on failure `error` names the field and its columns and quotes its text.
bool readMetHourRecord(const std::string& line, MetHourRecord& record, std::string& error);

}  // namespace met
