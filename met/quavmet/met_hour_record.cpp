// One hour record of a Halvic-format meteorological file, read from its fixed columns.
#include "met_hour_record.h"

#include <cmath>

#include "fixed_reader.h"

namespace met {
namespace {

struct FieldReader {
  const std::string& line;
  std::string& error;

  std::string describe(const char* name, int first, int last) {
    return std::string("cannot read the ") + name + " in columns " + std::to_string(first) + "-" +
           std::to_string(last) + ": \"" + columns(line, first, last) + "\"";
  }

  bool integer(long& into, const char* name, int first, int last) {
    const auto value = readInteger(columns(line, first, last));
    if (!value) {
      error = describe(name, first, last);
      return false;
    }
    into = *value;
    return true;
  }

  // Of the fields the converter uses, only the flow vector may be NaN: such an hour gets a
  // direction of its own.
  bool real(float& into, const char* name, int first, int last, int decimals, bool nanAllowed = false) {
    float value = 0.0f;
    if (!unused(value, name, first, last, decimals)) return false;
    if (std::isinf(value) || (std::isnan(value) && !nanAllowed)) {
      error = describe(name, first, last);
      return false;
    }
    into = value;
    return true;
  }

  // A field the converter never looks at: any number, NaN and infinity included, since its value
  // cannot reach the output and is no reason to refuse the hour.
  bool unused(float& into, const char* name, int first, int last, int decimals) {
    const auto value = readFixed(columns(line, first, last), decimals);
    if (!value) {
      error = describe(name, first, last);
      return false;
    }
    into = *value;
    return true;
  }
};

}  // namespace

bool readMetHourRecord(const std::string& line, MetHourRecord& r, std::string& error) {
  FieldReader field{line, error};
  return field.integer(r.year, "year", 1, 2) && field.integer(r.month, "month", 3, 4) &&
         field.integer(r.day, "day", 5, 6) && field.integer(r.hour, "hour", 7, 8) &&
         field.real(r.flowVector, "flow vector", 9, 17, 4, true) &&
         field.real(r.windSpeed, "wind speed", 18, 26, 4) &&
         field.real(r.temperature, "temperature", 27, 32, 1) &&
         field.integer(r.stabilityClass, "stability class", 33, 34) &&
         field.real(r.ruralMixingHeight, "rural mixing height", 35, 41, 1) &&
         field.real(r.urbanMixingHeight, "urban mixing height", 42, 48, 1) &&
         field.unused(r.frictionVelocity, "friction velocity", 49, 57, 4) &&
         field.unused(r.moninObukhovLength, "Monin-Obukhov length", 58, 67, 1) &&
         field.unused(r.roughnessLength, "surface roughness length", 68, 75, 4) &&
         field.integer(r.precipitationCode, "precipitation code", 76, 79) &&
         field.real(r.precipitationRate, "precipitation rate", 80, 86, 2);
}

}  // namespace met
