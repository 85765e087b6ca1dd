// Metric 10, the less-than-lifetime cancer risk of the Ombrel model (table `lcr_lt`): the age-bin
// values of each home sector, as for the lifetime risk, summed over the years of every residency
// period of the run from its start age.
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "sector_bins.h"

namespace quav {

int MetricsGenerator::lcr_lt_ombrel(mysqlpp::Connection& metrics) {
  const WindowsBelowAgeZero below_zero(age_bins_c);
  const Metric metric = {
      lcr_table({false, true}),
      10,
      "LCR_lt",
      "CR per exposure",
      "excess lifetime cancer risk per constructed individual resulting from less-than-lifetime "
      "residency period",
      res_percentile_label_c + " residency period; " + percentile_label_c + "; " + agebin_label_c +
          "; ",
      "Error creating lcr_lt table in risk metrics database. ",
      "Error writing summary for risk metric #10 to output database. "};
  MetricSteps steps;
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, false);
    return cancer::write_sector_rows(
        *this, metrics, dims, false, metric.table,
        [&](const cancer::SectorKey& k, const AgeBinSet& bins, MetricRows& rows) {
          RowKey key = cancer::row_key(dims, k);
          for (const ResidencyPeriod& period : res_periods_c) {
            // Negative: the period does not fit in ages 0 to 69 (counted for the report at the
            // end), or no bin has a value.
            const float risk =
                bins.window_sum(period.agebin_index, period.start_age, period.res_per, start_min_c);
            if (risk < 0.0f) continue;
            key.period = &period;
            rows.key(key);
            rows.real("risk_value", risk);
            rows.end_row();
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

}  // namespace quav
