// Metric 4, pahq: per year, source group (Pondrel: and source type), home sector, gender, race and
// chemical aggregation, the mean, maximum or a percentile of the annual hazard of the persons who
// have a value there. Both models; the Pondrel form keys its rows by geography level.
#include <iostream>

#include "hazard_cells.h"
#include "metric_rows.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "reported_statement.h"

namespace quav {

namespace {

std::string pahq_units(const std::string& percentile, bool hq) {
  const std::string kind = hq ? "HQ" : "HI";
  if (percentile == "mean") return "mean chronic " + kind + "/yr exposure";
  if (percentile == "max") return "max chronic " + kind + " per yr exposure";
  return percentile + "% chronic " + kind + " per yr exposure";
}

int write_pahq(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel) {
  std::cerr << "Calculating PAHQ" << std::endl;
  const bool hq = run.aggregate_none;
  run.metric_units = pahq_units(run.percentile_nc, hq);
  run.metric_description = std::string("chronic ") + (hq ? "HQ" : "HI") +
                           " estimate resulting from one year inhalation exposure";
  const std::string description = run.metric_description + "; " + run.statistic_label_nc + "; " +
                                  run.race_description + "; " + run.gender_description + "; " +
                                  run.chemical_description;
  const MetricTable table = hazard_cell_table("pahq", {pondrel, false});
  if (run_reported(metrics, table.create_statement(),
                   "Error creating pahq table in risk metrics database. ") != 0) {
    return 1;
  }

  const noncancer::ReportedCells reported(run, pondrel);
  MetricRows rows(run, metrics, table);
  try {
    // No transaction: the cells are read on a connection of their own while the rows are sent, and
    // a transaction holding the table they fill could keep that reader waiting behind another
    // session's drop, which waits for the transaction (each multi-row insert commits by itself).
    for (int year : run.year_list) {
      noncancer::for_each_cell(
          run.credentials(), metrics, pondrel, year,
          [&](const noncancer::CellKey& key, const std::vector<noncancer::BinValue>& persons) {
            const std::string* gender = reported.gender_of(key);
            if (gender == nullptr) return;
            std::vector<float> values;
            for (const noncancer::BinValue& p : persons) {
              if (p.value >= 0.0f) values.push_back(p.value);
            }
            const float statistic =
                noncancer::cell_statistic(values, run.percentile_nc, noncancer::WeightSum::kSingle);
            if (statistic < 0.0f) return;  // no person with a value
            noncancer::add_cell_keys(rows, key, *gender, pondrel);
            rows.real(statistic);
            rows.end_row();
          });
    }
    rows.flush();
  } catch (const std::exception& e) {
    return report_stop(e, {&rows},
                       {"Error reading ahq_risk table; ", "Error writing risk value to database. ",
                        pondrel ? "in pahq_pondrel" : "in pahq_ombrel"});
  }

  write_metrics_row(metrics,
                    {4, "pahq", run.metric_genders, run.metric_races, run.metric_chemicals,
                     run.metric_units, description},
                    "Error writing summary for risk metric #4 to output database. ");
  return 0;
}

}  // namespace

int MetricsGenerator::pahq_ombrel(mysqlpp::Connection& metrics) {
  return write_pahq(*this, metrics, false);
}

int MetricsGenerator::pahq_pondrel(mysqlpp::Connection& metrics) {
  return write_pahq(*this, metrics, true);
}

}  // namespace quav
