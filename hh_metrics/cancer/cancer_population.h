// The temporary population tables of the Ombrel cancer chain in the risk metrics database: the
// people of each cancer home sector, gender and race (`ombrel_pop_c`) and of each age bin of them
// (`ombrel_pop_agebin_c`), read from the Ombrel population database once per chain by whichever
// calculator needs them first.
#pragma once

#include <mysql++/mysql++.h>

#include "metrics_generator.h"
#include "population_fill.h"

namespace quav::cancer {

using quav::PopulationTexts;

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
