// Metric 4, pahq: per year, source group (Pondrel: and source type), home sector, gender, race and
// chemical aggregation, the mean, maximum or a percentile of the annual hazard of the persons who
// have a value there. Both models; the Pondrel form keys its rows by geography level.
#include <iostream>

#include "hazard_cells.h"
#include "hazard_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "reported_statement.h"
#include "sql_text.h"

namespace quav {

namespace {

const char* const kInsertOmbrel =
    "insert into pahq (year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, "
    "chemical_num, organ_num, risk_value) values ";
const char* const kInsertPondrel =
    "insert into pahq (year_num, state_id, county_id, urban_rural_id, SourceTypeID, hsect, gender, "
    "RaceID, chemical_num, organ_num, risk_value) values ";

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
  if (run_reported(metrics,
                   std::string("create table pahq (") +
                       (pondrel ? noncancer::kPondrelCellTable : noncancer::kOmbrelCellTable),
                   "Error creating pahq table in risk metrics database. ") != 0) {
    return 1;
  }

  const noncancer::ReportedCells reported(run, pondrel);
  OutputRows rows(metrics, pondrel ? kInsertPondrel : kInsertOmbrel);
  try {
    // No transaction: the cells are read on a connection of their own while the rows are sent, and
    // a transaction holding the table they fill could keep that reader waiting behind another
    // session's drop, which waits for the transaction (each multi-row insert commits by itself).
    mysqlpp::Query quoting = metrics.query();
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
            const std::string g = std::to_string(key.group[0]) + ", " +
                                  std::to_string(key.group[1]) + ", " +
                                  std::to_string(key.group[2]);
            const std::string h = std::to_string(key.hsect);
            const std::string tail = sql_quote(quoting, *gender) + ", " + std::to_string(key.race) +
                                     ", " + std::to_string(key.chemical) + ", " +
                                     std::to_string(key.organ) + ", " + sql_real(statistic) + ")";
            rows.add(
                "(" + std::to_string(year) + ", " +
                (pondrel ? g + ", " + std::to_string(key.source_type) + ", " + h : h + ", " + g) +
                ", " + tail);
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
