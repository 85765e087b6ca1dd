// The one frame of the cancer metrics that a calculator writes from the annual risks or from lcr
// and lcr_lt (lcr, lcr_lt, rbf, rbf_lt, prd, prd_lt, sci): its texts, its table, the populations
// it counts with, the run's dimensions, its rows and its `metrics` row, always in that order.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>

#include "cancer_dimensions.h"
#include "metric_table.h"
#include "metrics_generator.h"

namespace quav::cancer {

// A metric's table and texts.
struct CancerMetric {
  MetricTable table;
  int number;                  // of its `metrics` row
  std::string calculating;     // "Calculating <calculating>"
  std::string units;           // the run's metric_units while it runs
  std::string description;     // the run's metric_description while it runs
  std::string labels;          // the labels of the `metrics` row (cancer_description)
  std::string create_failure;  // followed by the server's text
  std::string summary_failure;  // of the `metrics` row
};

// What a metric does in the frame; each step returns 0, or the status that ends the metric after
// its message. `open` (may be empty) runs before the table is created, `fill` (may be empty) after
// it, then `write` with the run's dimensions.
struct CancerSteps {
  std::function<int()> open;
  std::function<int()> fill;
  std::function<int(const Dimensions&)> write;
};

// Runs the frame of `metric`; the dimensions leave out the groups whose three ids are all
// non-zero for an Ombrel metric under "multi aggregate only". Returns 0 or the status of the step
// that ended it.
int write_cancer_metric(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel,
                        const CancerMetric& metric, const CancerSteps& steps);

}  // namespace quav::cancer
