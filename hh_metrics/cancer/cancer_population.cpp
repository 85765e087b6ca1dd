// The temporary population tables of the Ombrel cancer chain.
#include "cancer_population.h"

namespace quav::cancer {

int ensure_sector_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts) {
  // Both tables use the "_c" names and the run's cancer genders and races. They differ only in the
  // age bins: null here, run.age_bins_c for the age-bin table.
  return ensure_population_table(run, metrics, population,
                                 {"_c", "C", run.genders_c, run.races_c, nullptr, true}, texts);
}

int ensure_agebin_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts) {
  return ensure_population_table(run, metrics, population,
                                 {"_c", "C", run.genders_c, run.races_c, &run.age_bins_c, true},
                                 texts);
}

}  // namespace quav::cancer
