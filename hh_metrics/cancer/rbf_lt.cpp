// Metric 11, the less-than-lifetime risk bin frequency of the Ombrel model (table `rbf_lt`): per
// residency period, year, group, chemical group, gender and race, the people of the period's age
// bin in the group's home sectors counted into the seven cancer risk bins by the sectors'
// less-than-lifetime risks.
#include <numeric>
#include <string>
#include <vector>

#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

int MetricsGenerator::rbf_lt_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  const Metric metric = {
      rbf_table({false, true}),
      11,
      "RBF_lt",
      "# people",
      "risk bin frequency counts - population count per user-specified risk bin due to excess "
      "individual lifetime cancer risk resulting from less-than-lifetime residency period",
      res_percentile_label_c + " residency period; " + percentile_label_c + "; ",
      "Error creating rbf_lt table in risk metrics database. ",
      "Failure writing metadata for risk metric #11 to output database. "};
  MetricSteps steps;
  steps.fill = [&] {
    const cancer::PopulationTexts texts = {
        "Error reading number of records from ombrel_pop_agebin_c; ",
        "Error reading sectors from risk metrics database. ",
        "No sectors found in risk metrics database. ", nullptr};
    return cancer::ensure_agebin_populations(*this, metrics, population, texts);
  };
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, false);
    const KeyPositions positions = cancer::dimension_positions(dims);
    // Every residency period by its position: set-up reads each percentile once per age bin.
    cancer::BinCells cells;
    cells.periods.resize(dims.periods.size());
    std::iota(cells.periods.begin(), cells.periods.end(), 0);
    if (cancer::groups_with_sectors(metrics, dims, cells.groups) != 0) return 1;
    return write_rows(
        *this, metrics, metric.table, RowsConnection::kSecond,
        {"Error writing to rbf_lt file in risk metrics database. ", ""}, [&](RowsOutput& out) {
          for (int year : year_list) {
            // The less-than-lifetime risk of each home sector with the people of the period's age
            // bin, period by period by the key of lcr_lt.
            cancer::YearCounts counts;
            out.reading = "Error reading lcr_lt file for year " + std::to_string(year) + "; ";
            for (int k : cancer::distinct_periods(dims)) {
              const ResidencyPeriod& period = dims.periods[k];
              cancer::count_rows(metrics,
                                 cancer::ombrel_risks_with_people(out.quoting, year, &period, ""),
                                 positions, k, risk_bins_c, counts);
            }
            cancer::add_bin_rows(out.rows, dims, year, cells, counts);
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

}  // namespace quav
