// The writing frame of the cancer population metrics (rbf, rbf_lt, prd, prd_lt, sci): the metrics
// connection streams each year's rows while MetricRows writes the output rows on connections of its
// own. A year of a study brings 10^5 - 10^8 rows.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>

#include "cancer_dimensions.h"
#include "metric_rows.h"
#include "metrics_generator.h"

namespace quav::cancer {

// Where a year's step puts its rows: the output table's writer, a query that quotes texts for the
// statements the step reads with, and a query of the second connection for lookups of its own.
struct YearOutput {
  MetricRows& rows;
  mysqlpp::Query& quoting;
  mysqlpp::Query& lookup;
};

// A year's step: reads the rows of `year` on the metrics connection, naming the read under way in
// `failure`, and adds the output rows. The wrapper's exception, or FieldError, on failure.
using YearStep = std::function<void(int year, YearOutput& out, std::string& failure)>;

// Runs `step` for every year of the run, the output rows going to `table` through MetricRows (by
// bulk execution on a connection of its own, or statements on the second connection). A read that
// fails part way sends the rows computed before it, then reports the read; a failed write (also
// of the second connection) prints `write_failure` and the server's text. Returns 0, or 1 after
// the message.
int write_by_year(MetricsGenerator& run, mysqlpp::Connection& metrics, const MetricTable& table,
                  const std::string& write_failure, const YearStep& step);

}  // namespace quav::cancer
