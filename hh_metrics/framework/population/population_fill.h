// The temporary population tables of the Ombrel chains in the risk metrics database: the people of
// each home sector of a chain, gender and race (`ombrel_pop_c`, `ombrel_pop_nc`) and of each age
// bin of them (`ombrel_pop_agebin_c`, `ombrel_pop_agebin_nc`), read from the Ombrel population
// database once per chain by whichever calculator needs them first. A study has 10^3 - 10^5 home
// sectors.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "age_bins.h"
#include "table_reads.h"

namespace quav {

class MetricsGenerator;

// The messages of the calculator that fills a table, where they differ between calculators.
struct PopulationTexts {
  const char* count_failure;    // the count of the table fails (server text follows)
  const char* sectors_failure;  // the home sectors cannot be read (server text follows)
  const char* no_sectors;       // the chain has no home sector
  const char* write_failure;    // after a failed row's own message; nullptr for none
};

// The texts of the ranking and incidence calculators (prd, sci, phd) when they fill the people
// per home sector, gender and race.
inline constexpr PopulationTexts kRankingPopulationTexts = {
    "Error obtaining count of temporary population table. ", "Error reading list of sectors; ",
    "No sectors found.", "Error saving Ombrel population to database."};

// Whether the run's switches make a chain open the Ombrel population database: the risk-bin and
// ranking metrics of a lifetime risk, the incidence, the hazard-bin and ranking metrics.
bool population_database_needed(const MetricsGenerator& run);

// The population tables that an Ombrel run's metrics read by home sector (TotPop; AgePop for the
// less-than-lifetime forms), of those run/input_reads.h declares; none for a Pondrel run, which
// counts its people from the persons' weights (counts_people).
std::vector<TableRead> population_tables_by_sector(const MetricsGenerator& run);

// Connects `population` to the Ombrel population database that the results database names in its
// `control` table, looks its tables up (run.input_tables.population), and checks that it holds
// each table the run's metrics read under one spelling and that the run's user may read the
// columns they read there (read_refusal of each read that run/input_reads.h declares). Returns an
// empty text, or why it cannot be used: the message of the missing key, or "Failure to open Ombrel
// population database. " and the reason (also when no name is given).
std::string population_database_refusal(MetricsGenerator& run, mysqlpp::Connection& results,
                                        mysqlpp::Connection& population);
// The same, returning 0, or 1 after that message.
int open_population_database(MetricsGenerator& run, mysqlpp::Connection& results,
                             mysqlpp::Connection& population);

// Compares the home sectors of the risk results (`cancer_risk`, `noncancer_risk`) with those of the
// population tables the run reads by sector (`TotPop`, `AgePop`) on the open `population`. Returns
// why a table that holds none of them is refused ("Failure to open Ombrel population database. "
// and the reason, as for a failed read); when some are missing, an empty text and in `warning` one
// line with their count.
std::string population_sectors_refusal(const MetricsGenerator& run, mysqlpp::Connection& results,
                                       mysqlpp::Connection& population, std::string& warning);

// One of the tables: `ombrel_pop` + `suffix`, or with `bins` `ombrel_pop_agebin` + `suffix`, for
// the home sectors of `RType` `rtype` and the chain's genders and races.
struct PopulationTable {
  std::string suffix;  // "_c", "_nc"
  const char* rtype;   // "C", "NC"
  const std::vector<std::string>& genders;
  const std::vector<int>& races;
  const AgeBinSet* bins;  // the chain's age bins; nullptr for the table per sector
  bool one_transaction;   // the rows are written inside one transaction
};

// Creates the table when absent and, when it holds no row, stores the people of every home sector,
// gender, race (and age bin) of the chain: per sector 0 where the population database has none;
// per age bin no row then. Returns 0, or 1 after its message.
int ensure_population_table(MetricsGenerator& run, mysqlpp::Connection& metrics,
                            mysqlpp::Connection& population, const PopulationTable& table,
                            const PopulationTexts& texts);

}  // namespace quav
