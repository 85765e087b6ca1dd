// Wet spells: the precipitation total carried on every hour of a spell, and its line in precip.txt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace met {

// For each hourly rate (mm per hour) in order: 0 for a dry hour, and for every hour of a run of
// non-zero rates the run's total. A run that reaches the last hour ends there.
std::vector<float> spellTotals(const std::vector<float>& rates);

// One line of precip.txt without its line end: the total in 6 columns with 2 decimals, wider
// when it needs more so that it reads back whole.
std::string formatPrecipLine(float total);

// The total on a line of precip.txt; nothing when the line holds no finite number.
std::optional<float> readPrecipLine(const std::string& line);

}  // namespace met
