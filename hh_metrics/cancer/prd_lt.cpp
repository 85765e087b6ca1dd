// Metric 12, the home sectors of the Ombrel model ranked by less-than-lifetime cancer risk (table
// `prd_lt`): a ranking per residency period, year, group, chemical group, gender and race, each
// sector with the people of the period's age bin.
#include <string>
#include <vector>

#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

int MetricsGenerator::prd_lt_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  const Metric metric = {
      prd_table({false, true}),
      12,
      "PRD_lt",
      "NA",
      "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
      "less-than-lifetime residency period with corresponding population count and cumulative "
      "percent population values",
      res_percentile_label_c + " residency period; " + percentile_label_c + "; ",
      "Error creating prd_lt table in risk metrics database. ",
      "Failure writing metadata for risk metric #12 to output database. "};
  MetricSteps steps;
  steps.fill = [&] {
    const cancer::PopulationTexts texts = {"Error obtaining count of temporary population table. ",
                                           "Error reading sectors from risk metrics database. ",
                                           "No sectors found in risk metrics database. ", nullptr};
    return cancer::ensure_agebin_populations(*this, metrics, population, texts);
  };
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, false);
    const KeyPositions positions = cancer::dimension_positions(dims);
    const std::vector<int> periods = cancer::distinct_periods(dims);
    return write_rows(
        *this, metrics, metric.table, RowsConnection::kSecond,
        {"Failure writing to prd_lt file in output database. ", ""}, [&](RowsOutput& out) {
          for (int year : year_list) {
            // Group by group and period by period, by the key of lcr_lt; sectors without people
            // of the period's age bin left out.
            out.reading = "Error reading lcr_lt file for year " + std::to_string(year) + "; ";
            cancer::write_rankings(
                out, dims, year, [&](const SourceGroup& g, cancer::Rankings& rankings) {
                  for (int k : periods) {
                    cancer::for_each_lcr_row(
                        metrics,
                        cancer::ombrel_risks_with_people(out.quoting, year, &dims.periods[k],
                                                         cancer::group_condition(g, false)),
                        positions, [&](const cancer::LcrRow& row) { rankings.add(row, k); });
                  }
                });
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

}  // namespace quav
