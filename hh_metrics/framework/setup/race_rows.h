// The rows of the risk results database's `Races` that the "race" option names. Set-up reads them
// here, and so does the check before the risk metrics database is replaced.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "table_names.h"

namespace quav {

struct RaceRow {
  int id;
  std::string description;
  std::string short_name;
};

// The `Races` rows (on `results`, spelled as `in` spells it) of the race option `choice`: none for
// "all"; every row, by RaceID, for "each" (none for an empty table, which set-up sums); the row of
// a RaceID. Returns set-up's message when the option names no row or the read fails, else an
// empty text.
std::string look_up_races(mysqlpp::Connection& results, const TableNames& in,
                          const std::string& choice, std::vector<RaceRow>& rows);

}  // namespace quav
