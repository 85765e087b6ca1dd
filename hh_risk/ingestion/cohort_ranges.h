// The ranges of the ingestion run's input over which its Monte Carlo loop runs, read from
// ADDresults by the run and, before the results databases are replaced, by the check of its
// inputs, which so refuses a study whose time steps the run's tables cannot hold before anything is
// dropped.
#pragma once

#include <string>

namespace mysqlpp { class Connection; }

namespace quav {

// The smallest and largest values of ADDresults over which the loops run.
struct InputRanges {
  long long first_iteration, last_iteration;
  long long first_step, last_step;
  long long first_ve, last_ve;
  long long first_chemical, last_chemical;
};

// Reads `ranges` from `table` (ADDresults as the input ingestion database spells it) on `in`, in
// one statement (a pass over the table, 10^4 - 10^8 rows, unless its columns are indexed). Returns
// 0, or 1 after the run's message and why: the table holds no rows, the server's text, or time
// steps outside 0 to 200, which the run's dose tables do not hold.
int read_input_ranges(mysqlpp::Connection& in, const std::string& table, InputRanges& ranges);

}  // namespace quav
