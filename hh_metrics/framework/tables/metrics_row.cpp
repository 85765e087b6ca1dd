// One row of the `metrics` table.
#include "metrics_row.h"

#include "reported_statement.h"
#include "sql_text.h"

namespace quav {

// Builds one insert statement: the row number goes in as plain integer text, and each text field
// is quoted by sql_quote on the same connection. The statement and `failure` go to run_reported,
// whose result is returned.
int write_metrics_row(mysqlpp::Connection& metrics, const MetricsRow& row,
                      const std::string& failure) {
  // The column list and the values must stay in the same order. Note that `metric_desc` takes
  // `row.tag`, not `row.description`.
  return run_reported(metrics,
                      "insert into metrics (metric_num, metric_desc, genders, races, chemicals, "
                      "units, description) values (" +
                          std::to_string(row.number) + ", " + sql_quote(metrics, row.tag) + ", " +
                          sql_quote(metrics, row.genders) + ", " + sql_quote(metrics, row.races) +
                          ", " + sql_quote(metrics, row.chemicals) + ", " +
                          sql_quote(metrics, row.units) + ", " +
                          sql_quote(metrics, row.description) + ")",
                      failure);
}

}  // namespace quav
