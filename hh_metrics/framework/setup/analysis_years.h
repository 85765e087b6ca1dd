// The analysis years of a run in the risk results: every year of "analysis year=each", and
// whether the risk tables hold rows of the years asked for. Set-up, the check before the risk
// metrics database is replaced and the dispatch's account of a run without metrics read them here.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "table_names.h"

namespace quav {

// Appends every year of `cancer_risk` and `noncancer_risk` (on `results`, spelled as `in` spells
// them) to `years`, ascending and each once. A table whose years cannot be read adds set-up's
// message to `passed_over` and is passed over. Returns set-up's message when there is no year,
// else an empty text.
std::string every_year(mysqlpp::Connection& results, const TableNames& in, std::vector<int>& years,
                       std::vector<std::string>& passed_over);

// Whether either risk table holds a row of one of `years`. Raises the wrapper's exception.
bool risks_in_years(mysqlpp::Connection& results, const TableNames& in,
                    const std::vector<int>& years);

// "the analysis year 1999" or "the analysis years 1999, 2002".
std::string joined_years(const std::vector<int>& years);

}  // namespace quav
