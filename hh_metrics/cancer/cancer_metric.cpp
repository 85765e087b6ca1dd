// The frame of the cancer metrics.
#include "cancer_metric.h"

#include <iostream>

#include "cancer_common.h"

namespace quav::cancer {

int write_cancer_metric(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel,
                        const CancerMetric& metric, const CancerSteps& steps) {
  std::cerr << "Calculating " << metric.calculating << std::endl;
  // Units and description are set on the run before the description text and any step, and they
  // stay set after the metric ends.
  run.metric_units = metric.units;
  run.metric_description = metric.description;
  const std::string description = cancer_description(run, metric.labels);
  if (steps.open) {
    // A failing `open` returns before the table is created, so the table is neither made nor
    // touched.
    if (int status = steps.open(); status != 0) return status;
  }
  if (create_output_table(metrics, metric.table, metric.create_failure) != 0) return 1;
  if (steps.fill) {
    if (int status = steps.fill(); status != 0) return status;
  }
  // The dimensions are worked out after `fill` and follow the same rule as metric_dimensions.
  const Dimensions dims = cancer_dimensions(run, !pondrel && run.multi_aggregate_only);
  if (int status = steps.write(dims); status != 0) return status;
  // The `metrics` row is written only after `write` returns 0.
  run.write_cancer_metrics_row(metrics, metric.number, metric.table.name().c_str(), description,
                               metric.summary_failure.c_str());
  return 0;
}

}  // namespace quav::cancer
