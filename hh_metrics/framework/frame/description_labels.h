// The gender and race parts of the descriptions of the `metrics` rows, and the list columns of a
// row, as the cancer and the noncancer drivers set them for every calculator of their chain.
#pragma once

#include <mysql++/mysql++.h>

#include <optional>
#include <string>
#include <vector>

namespace quav {

// "total genders" when the genders are summed; else by the "gender" option, in any letter case:
// "each gender", "males" or "females" for "each", "m" or "f". Any other option leaves `label` as
// it was.
void describe_genders(bool summed, const std::string& option, std::string& label);

// "total races" when the races are summed; "each race" for the "race" option "each" (any letter
// case); else the `RaceDesc` of race `race`, the first row of `Races` by `RType`, read on
// `metrics`. Returns 0, or 1 after "Race not found for RaceID = " and the option (no race, or no
// row) or "Error reading RaceDesc from Races file. " and the server's text.
int describe_races(mysqlpp::Connection& metrics, bool summed, const std::string& option,
                   std::optional<int> race, std::string& label);

// The texts joined with "," ("" for none).
std::string joined(const std::vector<std::string>& texts);

}  // namespace quav
