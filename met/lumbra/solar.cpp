// Day of the year and the sunrise and sunset hours of a day, in single precision.
#include "solar.h"

#include <algorithm>
#include <cmath>

namespace met {

int JULDAY(int month, int day) {
  int total = 0;
  for (int m = 0; m < month; ++m) total += MonthDays[m];
  return total + day;
}

SunTimes SUN(int day, float sinLat, float cosLat, float rad, float offset) {
  // 2 pi / 365.24: the mean motion of the sun in radians per day.
  const float t = static_cast<float>(day - 1) * 0.0172028f;
  const float t2 = t * 2.0f;
  const float s1 = std::sin(t);
  const float c1 = std::cos(t);
  const float s2 = std::sin(t2);
  const float c2 = std::cos(t2);

  const float longitude = t * rad + 279.9348f + 1.914827f * s1 - 0.079525f * c1 + 0.019938f * s2 -
                          0.00162f * c2;
  const float sinDecl = std::sin(longitude / rad) * 0.39785f;
  const float cosDecl = std::sqrt(1.0f - sinDecl * sinDecl);
  const float noon = 12.0f + 0.12357f * s1 - 0.004289f * c1 + 0.153809f * s2 + 0.060783f * c2;

  // Beyond [-1, 1] the sun stays below (polar night) or above (polar day) the horizon all day;
  // the clamp turns those into a zero and a 24-hour day instead of the root of a negative number.
  const float cosHour = std::clamp(-(sinDecl * sinLat) / (cosDecl * cosLat), -1.0f, 1.0f);
  const float halfDay = std::atan2(std::sqrt(1.0f - cosHour * cosHour), cosHour) / 15.0f * rad;

  return SunTimes{noon - halfDay + offset, halfDay + noon + offset};
}

}  // namespace met
