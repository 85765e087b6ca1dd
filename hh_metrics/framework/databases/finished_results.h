// Whether a risk results database is that of a finished hh_risk run: hh_risk stamps the end time
// of a complete run in row 1 of its `times` table, and a run that was killed or failed leaves it
// empty, its results tables part-filled.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

#include "table_names.h"

namespace quav {

// Why the risk results database `name` on `results` (its tables as `in` spells them) is not that
// of a finished hh_risk run, or an empty text when it is.
std::string unfinished_results(mysqlpp::Connection& results, const TableNames& in,
                               const std::string& name);

}  // namespace quav
