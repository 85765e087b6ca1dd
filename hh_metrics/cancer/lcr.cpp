// Metric 3, the lifetime cancer risk of a constructed individual (table `lcr`): per year, group,
// gender, race, home sector and chemical group, the age-bin values of the sector's persons weighted
// by the bins' durations, for the Ombrel and the Pondrel model.
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "sector_bins.h"

namespace quav {

namespace {

int lifetime_risk(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel) {
  const Metric metric = {
      lcr_table({pondrel, false}),
      3,
      "LCR",
      "CR per lifetime exposure",
      "excess lifetime cancer risk per constructed individual resulting from lifetime inhalation "
      "exposure",
      run.percentile_label_c + "; " + run.agebin_label_c + "; ",
      "Error creating lcr table in risk metrics database. ",
      "Error writing summary for risk metric #3 to output database. "};
  MetricSteps steps;
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(run, pondrel);
    return cancer::write_sector_rows(
        run, metrics, dims, pondrel, metric.table,
        [&](const cancer::SectorKey& k, const AgeBinSet& bins, MetricRows& rows) {
          const float lifetime = bins.weighted_sum();
          if (lifetime < 0.0f) return;  // no bin had a value
          rows.key(cancer::row_key(dims, k));
          rows.real("risk_value", lifetime);
          rows.end_row();
        });
  };
  return write_metric(run, metrics, metric, steps);
}

}  // namespace

int MetricsGenerator::lcr_ombrel(mysqlpp::Connection& metrics) {
  return lifetime_risk(*this, metrics, false);
}

int MetricsGenerator::lcr_pondrel(mysqlpp::Connection& metrics) {
  return lifetime_risk(*this, metrics, true);
}

}  // namespace quav
