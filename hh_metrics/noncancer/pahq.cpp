// Metric 4, pahq: per year, source group (Pondrel: and source type), home sector, gender, race and
// chemical aggregation, the mean, maximum or a percentile of the annual hazard of the persons who
// have a value there. Both models; the Pondrel form keys its rows by geography level.
#include <string>
#include <vector>

#include "hazard_cells.h"
#include "metric_driver.h"
#include "metric_rows.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"

namespace quav {

namespace {

std::string pahq_units(const std::string& percentile, bool hq) {
  const std::string kind = hq ? "HQ" : "HI";
  if (percentile == "mean") return "mean chronic " + kind + "/yr exposure";
  if (percentile == "max") return "max chronic " + kind + " per yr exposure";
  return percentile + "% chronic " + kind + " per yr exposure";
}

int write_pahq(MetricsGenerator& run, mysqlpp::Connection& metrics, TableForm form) {
  const bool pondrel = form.pondrel;
  const bool hq = run.aggregate_none;
  const Metric metric = {
      hazard_cell_table("pahq", form),
      4,
      "PAHQ",
      pahq_units(run.percentile_nc, hq),
      std::string("chronic ") + (hq ? "HQ" : "HI") +
          " estimate resulting from one year inhalation exposure",
      run.statistic_label_nc + "; ",
      "Error creating pahq table in risk metrics database. ",
      "Error writing summary for risk metric #4 to output database. "};
  const noncancer::ReportedCells reported(run, pondrel);
  const auto cell = [&](const noncancer::CellKey& key,
                        const std::vector<noncancer::BinValue>& persons, MetricRows& rows) {
    const std::string* gender = reported.gender_of(key);
    if (gender == nullptr) return;
    std::vector<float> values;
    for (const noncancer::BinValue& p : persons) {
      if (p.value >= 0.0f) values.push_back(p.value);
    }
    const float statistic =
        noncancer::cell_statistic(values, run.percentile_nc, noncancer::WeightSum::kSingle);
    if (statistic < 0.0f) return;  // no person with a value
    rows.key(noncancer::row_key(key, *gender));
    rows.real("risk_value", statistic);
    rows.end_row();
  };
  MetricSteps steps;
  steps.write = [&] {
    // No transaction: the cells are read on a connection of their own while the rows are sent,
    // and a transaction holding the table they fill could keep that reader waiting behind another
    // session's drop, which waits for the transaction (each multi-row insert commits by itself).
    return write_rows(
        run, metrics, metric.table, RowsConnection::kMetrics,
        {"Error writing risk value to database. ", pondrel ? "in pahq_pondrel" : "in pahq_ombrel"},
        [&](RowsOutput& out) {
          out.reading = "Error reading ahq_risk table; ";
          for (int year : run.year_list) {
            noncancer::for_each_cell(
                run.credentials(), metrics, pondrel, year,
                [&](const noncancer::CellKey& key,
                    const std::vector<noncancer::BinValue>& persons) { cell(key, persons, out.rows); });
          }
        });
  };
  return write_metric(run, metrics, metric, steps);
}

}  // namespace

int MetricsGenerator::pahq_ombrel(mysqlpp::Connection& metrics) {
  return write_pahq(*this, metrics, {false, false});
}

int MetricsGenerator::pahq_pondrel(mysqlpp::Connection& metrics) {
  return write_pahq(*this, metrics, {true, false});
}

}  // namespace quav
