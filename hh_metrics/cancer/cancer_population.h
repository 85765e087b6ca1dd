// The temporary population tables of the Ombrel cancer chain in the risk metrics database: the
// people of each cancer home sector, gender and race (`ombrel_pop_c`) and of each age bin of them
// (`ombrel_pop_agebin_c`), read from the Ombrel population database once per chain by whichever
// calculator needs them first.
#pragma once

#include <mysql++/mysql++.h>

#include "metrics_generator.h"

namespace quav::cancer {

// The messages of the calculator that fills a table, where they differ between calculators.
struct PopulationTexts {
  const char* count_failure;    // the count of the table fails (server text follows)
  const char* sectors_failure;  // the cancer home sectors cannot be read (server text follows)
  const char* no_sectors;       // there is no cancer home sector
  const char* write_failure;    // after a failed row's own message; nullptr for none
};

// Creates `ombrel_pop_c` when absent and, when it holds no row, stores the people of every cancer
// home sector, gender and race (0 where the population database has none). Returns 0, or 1 after
// its message.
int ensure_sector_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts);

// Creates `ombrel_pop_agebin_c` when absent and, when it holds no row, stores the people of every
// cancer home sector, gender, race and cancer age bin (no row where the population database has
// none). Returns 0, or 1 after its message.
int ensure_agebin_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts);

}  // namespace quav::cancer
