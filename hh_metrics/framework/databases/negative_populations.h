// Counts of people below zero in the population the run's metrics read: the Ombrel population
// database's `TotPop` and `AgePop` (`PopCnt`), and the Pondrel microenvironmental database's
// `persons` (`pop_factor`). A negative count makes every population metric wrong (a sector's
// people fewer, or the sector gone from the risk bins, rankings and incidence), so the run is
// refused before the risk metrics database is replaced.
#pragma once

#include <string>

namespace mysqlpp {
class Connection;
}

namespace quav {

class MetricsGenerator;
struct CheckedInputs;

// Looks, on a connection `server` to the server, for negative counts in the tables the run's
// options make its metrics read by home sector (population_tables_by_sector), in the databases
// that the `control` table of the risk results database the run opens names, their tables as
// `checked` looked them up ("ombrel pop database"; Pondrel: "micro database"). Returns an empty
// text when there are none, or when a database, table or column is missing or cannot be read (the
// steps that read it refuse it with their own messages); else why the run is refused, naming the
// table, its database and the first home sectors with their counts, or why the counts cannot be
// checked now (a lock wait, a deadlock, a lost connection).
std::string negative_populations(mysqlpp::Connection& server, const MetricsGenerator& run,
                                 const CheckedInputs& checked);

}  // namespace quav
