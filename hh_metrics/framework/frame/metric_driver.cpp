// The frame of every metric, and the writing of its rows.
#include "metric_driver.h"

#include <iostream>
#include <optional>

#include "annual_steps.h"
#include "batch_insert.h"
#include "connection_facts.h"
#include "connection_reserve.h"
#include "db_connect.h"
#include "metrics_generator.h"
#include "metrics_row.h"
#include "output_rows.h"
#include "result_fields.h"

namespace quav {

std::string metrics_row_description(const MetricsGenerator& run, const std::string& labels) {
  // Each label already ends in "; ", so it runs straight into the race part. For description
  // "Lifetime risk", labels "by year; ", race "total races", gender "males" and chemical "C" the
  // result is "Lifetime risk; by year; total races; males; C".
  return run.metric_description + "; " + labels + run.race_description + "; " +
         run.gender_description + "; " + run.chemical_description;
}

int write_run_metrics_row(const MetricsGenerator& run, mysqlpp::Connection& metrics, int number,
                          const std::string& tag, const std::string& description,
                          const std::string& failure) {
  return write_metrics_row(metrics,
                    {number, tag, run.metric_genders, run.metric_races, run.metric_chemicals,
                     run.metric_units, description},
                    failure);
}

int write_metric(MetricsGenerator& run, mysqlpp::Connection& metrics, const Metric& metric,
                 const MetricSteps& steps) {
  std::cerr << "Calculating " << metric.calculating << std::endl;
  // These fields are set on the run before the description is built, since metrics_row_description
  // reads metric_description from the run. The steps also see these values while they run.
  run.metric_units = metric.units;
  run.metric_description = metric.description;
  // The description is fixed here, before any step runs. Anything a step later changes in the
  // race, gender or chemical parts does not reach this metric's `metrics` row.
  const std::string description = metrics_row_description(run, metric.labels);
  if (steps.open) {
    if (int status = steps.open(); status != 0) return status;
  }
  // A failed create always returns 1, whatever `create_failure` says.
  if (create_tables(metrics, {metric.table}, metric.create_failure) != 0) return 1;
  if (steps.fill) {
    if (int status = steps.fill(); status != 0) return status;
  }
  // `write` is called without a check, unlike `open` and `fill`, so it must be set.
  if (int status = steps.write(); status != 0) return status;
  // The `metrics` row is written last. Any step that fails before it leaves the metric without a
  // row, so it is not listed.
  return write_run_metrics_row(run, metrics, metric.number, metric.table.name(), description,
                               metric.summary_failure);
}

int write_rows(MetricsGenerator& run, mysqlpp::Connection& metrics, const MetricTable& table,
               RowsConnection where, const WriteFailure& write,
               const std::function<void(RowsOutput& out)>& body) {
  // `second` is connected only for kSecond, so the metrics connection can keep streaming the
  // body's reads while rows are written.
  LentConnection second;
  if (where == RowsConnection::kSecond) {
    try {
      connect_to(second, run.credentials(), attached_database(metrics));
    } catch (const mysqlpp::Exception& e) {
      std::cerr << write.failure << e.what() << std::endl;
      return 1;
    }
  }
  mysqlpp::Connection& writer = where == RowsConnection::kSecond ? second.get() : metrics;
  MetricRows rows(run, writer, table);
  // Both queries belong to the writing connection, so quoting and lookups follow that connection,
  // not the one the body reads on.
  mysqlpp::Query quoting = writer.query();
  mysqlpp::Query lookup = writer.query();
  RowsOutput out{rows, quoting, lookup, ""};
  try {
    // The statements that write the rows where the server offers no bulk execution go in it.
    std::optional<WriteTransaction> transaction;
    // Only kMetricsTransaction opens a transaction; kMetrics leaves each statement to commit by
    // itself.
    if (where == RowsConnection::kMetricsTransaction) transaction.emplace(metrics);
    body(out);
    // Rows still buffered are sent after the body, and the commit follows the flush so the flushed
    // statements fall inside the transaction.
    rows.flush();
    if (transaction) transaction->commit();
  } catch (const std::exception& e) {
    // Any std::exception from the body, the flush or the commit lands here. It is handed to
    // report_stop with the rows and the name of the read under way.
    return report_stop(e, {&rows}, {out.reading, write.failure, write.note});
  }
  return 0;
}

}  // namespace quav
