// Metric 12, the home sectors of the Ombrel model ranked by less-than-lifetime cancer risk (table
// `prd_lt`): a ranking per residency period, year, group, chemical group, gender and race, each
// sector with the people of the period's age bin.
#include "cancer_dimensions.h"
#include "cancer_metric.h"
#include "cancer_population.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

int MetricsGenerator::prd_lt_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  const cancer::CancerMetric metric = {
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
  cancer::CancerSteps steps;
  steps.fill = [&] {
    const cancer::PopulationTexts texts = {"Error obtaining count of temporary population table. ",
                                           "Error reading sectors from risk metrics database. ",
                                           "No sectors found in risk metrics database. ", nullptr};
    return cancer::ensure_agebin_populations(*this, metrics, population, texts);
  };
  steps.write = [&](const cancer::Dimensions& dims) {
    const KeyPositions positions = cancer::dimension_positions(dims);
    return cancer::write_by_year(
        *this, metrics, metric.table, "Failure writing to prd_lt file in output database. ",
        [&](int year, cancer::YearOutput& out, std::string& failure) {
          // Group by group and period by period, by the key of lcr_lt; sectors without people of
          // the period's age bin left out.
          failure = "Error reading lcr_lt file for year " + std::to_string(year) + "; ";
          cancer::Rankings rankings(out, dims, year, false);
          const std::vector<int> periods = cancer::distinct_periods(dims);
          for (const SourceGroup& g : dims.groups) {
            for (int k : periods) {
              const ResidencyPeriod& period = dims.periods[k];
              cancer::for_each_lcr_row(
                  metrics,
                  cancer::ombrel_risks_with_people(out.quoting, year, &period,
                                                   cancer::group_condition(g, false)),
                  positions, [&](const cancer::LcrRow& row) {
                    cancer::LcrRow in_period = row;
                    in_period.key.period = k;
                    rankings.add(in_period);
                  });
            }
            rankings.write();
          }
        });
  };
  return cancer::write_cancer_metric(*this, metrics, false, metric, steps);
}

}  // namespace quav
