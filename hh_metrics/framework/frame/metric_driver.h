// The one frame of every metric that a calculator writes into a table of its own, cancer and
// noncancer alike: its progress line, the run's texts while it runs, an optional step before its
// table is made (a database to open), the table, an optional step after it (a population table to
// fill), its rows, and its `metrics` row, always in that order; and the writing of the rows while
// the calculator reads, with the report of a failure part way.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>

#include "metric_rows.h"
#include "metric_table.h"

namespace quav {

class MetricsGenerator;

// A metric's table and texts.
struct Metric {
  MetricTable table;
  int number;                   // of its `metrics` row
  std::string calculating;      // "Calculating <calculating>"
  std::string units;            // the run's metric_units while it runs
  std::string description;      // the run's metric_description while it runs
  // The labels of its `metrics` row, each followed by "; ", between the description and the race,
  // gender and chemical parts the driver of the run set.
  std::string labels;
  std::string create_failure;   // followed by the server's text
  std::string summary_failure;  // of the `metrics` row, followed by the server's text
};

// What a metric does in the frame; each step returns 0, or the status that ends the metric after
// its message. `open` and `fill` may be empty.
struct MetricSteps {
  std::function<int()> open;   // before the table is created
  std::function<int()> fill;   // after it
  std::function<int()> write;  // the rows
};

// The description of a `metrics` row: the run's metric_description, `labels` (each followed by
// "; "), then the race, gender and chemical parts the driver of the run set.
std::string metrics_row_description(const MetricsGenerator& run, const std::string& labels);

// Writes a `metrics` row of `number` and `tag` with the run's list columns and units. Returns 0,
// or 1 after `failure` and the server's text: a metric missing from the list (or listed by a row
// that was there before) would be exported as if the run had made it.
int write_run_metrics_row(const MetricsGenerator& run, mysqlpp::Connection& metrics, int number,
                           const std::string& tag, const std::string& description,
                           const std::string& failure);

// Runs the frame of `metric` on the risk metrics database. Returns 0 or the status of the step that
// ended it, its `metrics` row included.
int write_metric(MetricsGenerator& run, mysqlpp::Connection& metrics, const Metric& metric,
                 const MetricSteps& steps);

// Where a calculator puts its rows while it reads.
struct RowsOutput {
  MetricRows& rows;
  mysqlpp::Query& quoting;  // quotes the texts of the statements the calculator reads with
  mysqlpp::Query& lookup;   // a query of the writing connection, for lookups of the calculator's
  std::string reading;      // the read under way, named when it fails
};

// The connection that the rows' statements go on, where the server offers no bulk execution.
enum class RowsConnection {
  kSecond,              // one of their own: the metrics connection streams a result meanwhile
  kMetrics,             // the metrics connection, each statement committed by itself
  kMetricsTransaction,  // the metrics connection, in one transaction committed at the end
};

// The messages of a failed write: `failure` followed by the server's text, then `note` on a line
// of its own when not empty.
struct WriteFailure {
  std::string failure;
  std::string note;
};

// Runs `body`, which reads on `metrics` and adds rows of `table` to `out.rows` (MetricRows: by bulk
// execution on a connection of its own where the server offers it, else statements on `where`),
// then sends the rows that wait. A read that fails part way (the wrapper's exception, FieldError,
// a refused population read) sends the rows computed before it and is then reported with
// `out.reading`; a failed write is reported with `write`. Returns 0, or 1 after the message.
int write_rows(MetricsGenerator& run, mysqlpp::Connection& metrics, const MetricTable& table,
               RowsConnection where, const WriteFailure& write,
               const std::function<void(RowsOutput& out)>& body);

}  // namespace quav
