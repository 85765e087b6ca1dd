// Population lookups of the run object: the people of a home sector in the Ombrel population
// database (all ages, or an age window), the same numbers kept in the temporary population tables
// of the risk metrics database, the people behind the modelled persons of a Pondrel home sector;
// and the sum and reset of the chemical values.
#include <mysql++/mysql++.h>

#include <cmath>
#include <functional>
#include <iostream>

#include "lock_wait.h"
#include "metrics_generator.h"
#include "population_failure.h"
#include "population_reads.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// Passed to run_reported as the head of the message printed when an insert into either temporary
// table fails, so both writers report a failed row the same way.
const char* const kPopulationWriteFailure = "Error saving to temporary population table. ";

// Raises the failure of a population read that the server refused: `message` (the lookup's own
// text), the server's text and the statement, which a lock wait names already.
[[noreturn]] void refused(const std::string& message, const mysqlpp::Exception& e,
                          const std::string& statement) {
  // The lookup's own text comes first and the server's text follows it directly, so each message
  // passed in ends with its own separator.
  std::string text = message + e.what();
  // Only a BadQuery carries a server error number; any other mysqlpp exception, and a BadQuery for
  // any error other than a lock-wait timeout, gets the statement appended.
  const auto* bad = dynamic_cast<const mysqlpp::BadQuery*>(&e);
  if (bad == nullptr || !lock_wait_timed_out(bad->errnum())) {
    text += " (the statement: " + statement + ")";
  }
  // Thrown, never returned: ensure_population_table catches PopulationReadFailure, prints it and
  // returns 1, so a refused read cannot turn into a population count.
  throw PopulationReadFailure(text);
}

}  // namespace

// Reads the `Ages` bins that reach `lowest_age`, then has window_people ask for each bin's
// `AgePop` rows through read_bin, one bin at a time. `ages` runs the bin list and `agepop` runs
// the per-bin reads. Returns the window's people, or -1 after a message.
int MetricsGenerator::agebin_population(int lowest_age, int highest_age, std::string gender,
                                        int race, int hsect, mysqlpp::Query& agepop,
                                        mysqlpp::Query& ages) {
  const Selectors s = selectors_of(gender, race);
  const std::string sector = std::to_string(hsect);
  std::vector<AgesRow> bins;
  // Only bins whose MaxAge is at least `lowest_age` come back; with `lowest_age` 30, a bin whose
  // MaxAge is 4 is never read.
  const std::string bins_read = ages_statement(input_tables.population("Ages"), lowest_age);
  const char* const bins_failure = "Error reading AgeBin from Ombrel population database. ";
  // A server refusal ends the run through refused. A field that holds no number is printed and
  // gives -1 for this sector alone.
  try {
    bins = read_ages(ages, bins_read);
  } catch (const mysqlpp::Exception& e) {
    refused(bins_failure, e, bins_read);
  } catch (const FieldError& e) {
    std::cerr << bins_failure << e.what() << std::endl;
    return -1;
  }

  // The rows of one `Ages` bin, read as the window reaches it.
  std::vector<int> counts;
  // Returns a pointer into `counts`, which is cleared on every call. This is sound because
  // window_people sums one bin's counts before it asks for the next bin.
  const auto read_bin = [&](int bin) -> const std::vector<int>* {
    counts.clear();
    std::string read;
    try {
      // Clears the previous statement from the reused query before the next one is built into it.
      agepop.reset();
      // selector_condition filters on Gender and RaceID only when gender is not " " and race is
      // not 0. With neither filter, the rows of every gender and race in the bin are returned and
      // later summed.
      read = "select PopCnt from " + input_tables.population("AgePop") + " where HSectID = " +
             sector + " and AgeBin = " + std::to_string(bin) +
             selector_condition(agepop, s, gender, race, "Gender");
      const mysqlpp::StoreQueryResult rows = store_statement(agepop, read);
      for (std::size_t i = 0; i < rows.num_rows(); ++i)
        counts.push_back(int_of(rows[i][0], "PopCnt"));
    } catch (const mysqlpp::Exception& e) {
      // The sum of the other bins would be taken for the whole window, and -1 would leave the
      // sector's people out of every count: the run cannot go on.
      refused("Error reading population count for sector " + std::to_string(hsect) +
                  selector_text(s, gender, race) + ". ",
              e, read);
    }
    return &counts;
  };
  // A FieldError thrown by int_of inside read_bin leaves window_people and is caught below.
  try {
    return window_people(bins, lowest_age, highest_age, {hsect, gender, race}, read_bin);
  } catch (const FieldError& e) {
    // A count that holds no number: the window's people are not known.
    std::cerr << "Error reading population count for sector " << hsect
              << selector_text(s, gender, race) << ". " << e.what() << std::endl;
    return -1;
  }
}

// Sums PopCnt over the sector's matching rows. With gender " " and race 0, that is every row of
// the sector.
int MetricsGenerator::sector_population(std::string gender, int race, int hsect,
                                        mysqlpp::Query& population) {
  const Selectors s = selectors_of(gender, race);
  std::string read;
  try {
    population.reset();
    read = "select PopCnt from " + input_tables.population("TotPop") +
           " where HSectID = " + std::to_string(hsect) +
           selector_condition(population, s, gender, race, "Gender");
    const mysqlpp::StoreQueryResult rows = store_statement(population, read);
    // Tells a sector with no rows (-1, after a message) apart from one whose rows sum to 0.
    // PopulationRows::write_total stores a -1 as 0.
    if (rows.num_rows() == 0) {
      std::cerr << "No population records found for sector " << hsect
                << selector_text(s, gender, race) << std::endl;
      return -1;
    }
    int sum = 0;
    for (std::size_t i = 0; i < rows.num_rows(); ++i) sum += int_of(rows[i][0], "PopCnt");
    return sum;
  } catch (const mysqlpp::Exception& e) {
    // refused throws, so this branch returns nothing.
    refused("Error reading population count for sector " + std::to_string(hsect) +
                selector_text(s, gender, race) + ". ",
            e, read);
  } catch (const FieldError& e) {
    std::cerr << "Error reading population count for sector " << hsect
              << selector_text(s, gender, race) << ". " << e.what() << std::endl;
    return -1;
  }
}

// Reads back one row of `ombrel_pop` + `suffix` by its whole primary key (sector, gender, RaceID),
// so there is at most one row. Server and field errors alike are printed and give -1, where the
// population database reads above end the run.
int MetricsGenerator::stored_population(std::string suffix, std::string gender, int race,
                                        int sector, mysqlpp::Query& metrics) {
  try {
    metrics.reset();
    const mysqlpp::StoreQueryResult rows =
        store_statement(metrics, "Select population from ombrel_pop" + suffix +
                                     " where sector = " + std::to_string(sector) +
                                     " and gender = " + sql_quote(metrics, gender) +
                                     " and RaceID = " + std::to_string(race));
    if (rows.num_rows() == 0) {
      std::cerr << "Failed to find population data in stored temporary table. " << std::endl;
      return -1;
    }
    return int_of(rows[0][0], "population");
  } catch (const std::exception& e) {
    std::cerr << "Error reading population data from stored temporary table. " << e.what()
              << std::endl;
    return -1;
  }
}

// No row gives -1 without a message. The fill writes no row for an age bin of which nothing is
// known, so a missing row here means an unknown bin, not a failure.
int MetricsGenerator::stored_agebin_population(std::string suffix, int agebin, std::string gender,
                                               int race, int sector, mysqlpp::Query& metrics) {
  try {
    metrics.reset();
    const mysqlpp::StoreQueryResult rows =
        store_statement(metrics, "Select population from ombrel_pop_agebin" + suffix +
                                     " where agebin_num = " + std::to_string(agebin) +
                                     " and sector = " + std::to_string(sector) +
                                     " and gender = " + sql_quote(metrics, gender) +
                                     " and RaceID = " + std::to_string(race));
    if (rows.num_rows() == 0) return -1;
    return int_of(rows[0][0], "population");
  } catch (const std::exception& e) {
    std::cerr << "Error reading population data from stored temporary table. " << e.what()
              << std::endl;
    return -1;
  }
}

// Adds up the pop_factor weights of the sector's modelled persons in single precision and rounds
// the total with round_half_up. A total not above 0 gives -1, whether there were no rows or only
// null or zero weights.
int MetricsGenerator::pondrel_population(int hsect, std::string gender, int race,
                                         mysqlpp::Query& metrics) {
  const Selectors s = selectors_of(gender, race);
  float sum = 0.0f;
  std::string read;
  try {
    metrics.reset();
    read = "select pop_factor from pondrel_people where hsect = " + std::to_string(hsect) +
           selector_condition(metrics, s, gender, race, "gender");
    const mysqlpp::StoreQueryResult rows = store_statement(metrics, read);
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      if (rows[i][0].is_null()) continue;  // a person without a weight stands for no one
      const float factor = static_cast<float>(real_of(rows[i][0], "pop_factor"));
      sum += factor;
    }
  } catch (const mysqlpp::Exception& e) {
    refused("Error retrieving population data for sector " + std::to_string(hsect) +
                pondrel_selector_text(s, gender, race) + "; ",
            e, read);
  } catch (const FieldError& e) {
    std::cerr << "Error retrieving population data for sector " << hsect
              << pondrel_selector_text(s, gender, race) << "; " << e.what() << std::endl;
    return -1;
  }
  if (sum > 0.0f) return round_half_up(sum);
  return -1;
}

// One insert per row. A second row with the same sector, gender and race breaks the primary key;
// run_reported then returns nonzero after its message, and write_sector stops at that row.
int MetricsGenerator::write_population(std::string suffix, std::string gender, int race, int sector,
                                       int population, mysqlpp::Query& metrics) {
  return run_reported(metrics,
                      "insert into ombrel_pop" + suffix +
                          " (sector, gender, RaceID, population) values (" +
                          std::to_string(sector) + ", " + sql_quote(metrics, gender) + ", " +
                          std::to_string(race) + ", " + std::to_string(population) + ")",
                      kPopulationWriteFailure);
}

// Keyed on (agebin_num, sector, gender, RaceID), so each bin of a sector, gender and race can be
// written only once.
int MetricsGenerator::write_agebin_population(std::string suffix, int agebin, std::string gender,
                                              int race, int sector, int population,
                                              mysqlpp::Query& metrics) {
  return run_reported(metrics,
                      "insert into ombrel_pop_agebin" + suffix +
                          " (agebin_num, sector, gender, RaceID, population) values (" +
                          std::to_string(agebin) + ", " + std::to_string(sector) + ", " +
                          sql_quote(metrics, gender) + ", " + std::to_string(race) + ", " +
                          std::to_string(population) + ")",
                      kPopulationWriteFailure);
}

// Values not above 0 add nothing to the sum.
float MetricsGenerator::sum_chemical_values() const {
  float sum = 0.0f;
  for (const ChemicalRecord& c : chemical_list) {
    if (c.value() > 0.0f) sum += c.value();
  }
  return sum;
}

// Unsets every record in the list, so values left over from one calculation do not carry into the
// next sum.
void MetricsGenerator::reset_chemical_values() {
  for (ChemicalRecord& c : chemical_list) c.unset();
}

}  // namespace quav
