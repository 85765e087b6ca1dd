// Wet spells: the precipitation total carried on every hour of a spell, and its line in precip.txt.
#include "precip_spells.h"

#include <cmath>

#include "fixed_reader.h"
#include "fixed_writer.h"

namespace met {

std::vector<float> spellTotals(const std::vector<float>& rates) {
  std::vector<float> totals(rates.size(), 0.0f);
  size_t hour = 0;
  while (hour < rates.size()) {
    if (rates[hour] == 0.0f) {
      ++hour;
      continue;
    }
    const size_t start = hour;
    float total = 0.0f;
    while (hour < rates.size() && rates[hour] != 0.0f) total += rates[hour++];
    for (size_t wet = start; wet < hour; ++wet) totals[wet] = total;
  }
  return totals;
}

std::string formatPrecipLine(float total) { return formatFixedWidening(total, 6, 2); }

std::optional<float> readPrecipLine(const std::string& line) {
  const auto total = readFixed(line, 2);
  if (!total || !std::isfinite(*total)) return std::nullopt;
  return total;
}

}  // namespace met
