// The temporary population tables of the Ombrel cancer chain.
#include "cancer_population.h"

#include <iostream>
#include <string>

#include "control_readers.h"
#include "db_connect.h"

namespace quav::cancer {

int open_population_database(const MetricsGenerator& run, mysqlpp::Connection& results,
                             mysqlpp::Connection& population) {
  std::string name;
  mysqlpp::Query control = results.query();
  if (int status = read_control_chars(control, "ombrel pop database", name); status != 0) {
    return status;
  }
  if (name.empty()) {
    // Attached to no database, every lookup would fail and every population count as 0.
    std::cerr << "Failure to open Ombrel population database. database name not supplied"
              << std::endl;
    return 1;
  }
  try {
    connect_to(population, run.credentials(), name);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure to open Ombrel population database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int ensure_sector_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts) {
  return ensure_population_table(run, metrics, population,
                                 {"_c", "C", run.genders_c, run.races_c, nullptr, false}, texts);
}

int ensure_agebin_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts) {
  return ensure_population_table(run, metrics, population,
                                 {"_c", "C", run.genders_c, run.races_c, &run.age_bins_c, false},
                                 texts);
}

}  // namespace quav::cancer
