// The temporary population tables of the Ombrel chains in the risk metrics database: the people of
// each home sector of a chain, gender and race (`ombrel_pop_c`, `ombrel_pop_nc`) and of each age
// bin of them (`ombrel_pop_agebin_c`, `ombrel_pop_agebin_nc`), read from the Ombrel population
// database once per chain by whichever calculator needs them first. A study has 10^3 - 10^5 home
// sectors.
#pragma once

#include <mysql++/mysql++.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "age_bins.h"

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

// A population table that a run's metrics read, with the columns they read.
struct PopulationTableUse {
  const char* table;
  const char* columns;
  bool by_sector;  // it holds the people of each home sector (HSectID)
};

// The population tables the run's switches make the metrics read (TotPop; Ages and AgePop for the
// less-than-lifetime forms); the Pondrel model reads its people where the first would be read.
std::vector<PopulationTableUse> population_tables_read(const MetricsGenerator& run);

// Connects `population` to the Ombrel population database that the results database names in its
// `control` table, looks its tables up (run.input_tables.population), and checks that it holds
// the tables and columns the run's metrics read (`TotPop`; `Ages` and `AgePop` for the
// less-than-lifetime forms), each under one spelling. Returns an empty text, or why it cannot be
// used: the message of the missing key, or "Failure to open Ombrel population database. " and the
// reason (also when no name is given or a table cannot be read).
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

// A row of the population database's `Ages`: an age bin with its lowest and highest age.
struct AgesRow {
  int id, lo, hi;
};

// The `Ages` rows that reach `lowest_age` (MaxAge >= it), by the statement `statement` of
// ages_statement on `ages`, the table as its database spells it; the wrapper's exception or
// FieldError propagates.
std::string ages_statement(const std::string& ages, int lowest_age);
std::vector<AgesRow> read_ages(mysqlpp::Query& ages, const std::string& statement);

// The people of the age bins of `bins` in one home sector, gender and race at a time: for each bin
// what MetricsGenerator::agebin_population gives for its ages, with the same messages in the same
// order, from one statement on `AgePop` for every bin of the sector and the `Ages` rows of each bin
// read once. When that statement or a number in it cannot be read, every bin is looked up by
// agebin_population itself, whose statements meet and report the failure as they always have.
// A fill calls it once per sector, gender and race (10^3 - 10^6 times).
class AgeBinPeople {
 public:
  AgeBinPeople(MetricsGenerator& run, const AgeBinSet& bins, mysqlpp::Query& agepop,
               mysqlpp::Query& ages)
      : run_(run), bins_(bins), agepop_(agepop), ages_(ages) {}

  // Reads the sector's people; nothing is printed yet.
  void read(const std::string& gender, int race, int hsect);
  // The people of bin `i` (0 to 4) of the sector read last, -1 where none are known, with the
  // messages of its lookup.
  int of_bin(int i);

 private:
  // The `Ages` rows of the window that starts at `lowest_age`, as agebin_population reads them;
  // nullopt when they cannot be read.
  std::optional<std::vector<AgesRow>> ages_rows(int lowest_age);

  MetricsGenerator& run_;
  const AgeBinSet& bins_;
  mysqlpp::Query& agepop_;
  mysqlpp::Query& ages_;
  std::map<int, std::vector<AgesRow>> ages_read_;  // by lowest age
  // The sector read last.
  std::string gender_;
  int race_ = 0;
  int hsect_ = 0;
  bool one_by_one_ = false;  // its bins are looked up by agebin_population
  std::array<std::vector<AgesRow>, AgeBinSet::kBins> windows_;
  std::map<int, std::vector<int>> counts_;  // of each `Ages` bin, in the order returned
};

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
