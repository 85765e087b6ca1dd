// The dispatch's checks around the metric drivers: risk rows outside every source group, and a run
// that produced no metric.
#include "dispatch_checks.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "analysis_years.h"
#include "connection_facts.h"
#include "control_file.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// A row that no Ombrel source group can hold: a group is a study area, a facility of that study
// area (as `Facilities` places it) and a source type, none of them NULL or 0. The rows are counted
// by study area, facility and whether they have a source type (`g`), each such set finding its
// facility's `Facilities` row (`f`).
const char* const kOutsideGroups =
    "(ifnull(g.StudyAreaID, 0) = 0 or ifnull(g.FacilityID, 0) = 0 or g.no_type or not "
    "f.StudyAreaID <=> g.StudyAreaID)";

// The rows of one risk table outside every source group, as the warning names them; `in` names the
// tables as the results database spells them. One pass over the table (10^6 - 10^8 rows) into a
// set per study area and facility, made once per run: looking up the facility of every row instead
// takes about three times as long.
std::string outside_rows(mysqlpp::Connection& results, const TableNames& in, const char* table,
                         const char* risk, bool& any) {
  mysqlpp::Query query = results.query();
  const mysqlpp::StoreQueryResult rows = store_statement(
      query, std::string("select ifnull(sum(g.n), 0), sum(if(") + kOutsideGroups +
                 ", g.n, 0)), sum(g.risk), sum(if(" + kOutsideGroups +
                 ", g.risk, 0)) from (select StudyAreaID, FacilityID, ifnull(SourceTypeID, 0) = 0 "
                 "as no_type, count(*) as n, sum(risk_value) as risk from " +
                 in(table) + " group by 1, 2, 3) g left join " + in("Facilities") +
                 " f on f.FacilityID = g.FacilityID");
  if (rows.num_rows() == 0)
    throw FieldError(std::string("the count of ") + table + " returned no row");
  const mysqlpp::Row& row = rows[0];
  const long long all = integer_field(field_text(row[0]), "count(*)");
  const long long outside = row[1].is_null() ? 0 : integer_field(field_text(row[1]), "count");
  const double total = row[2].is_null() ? 0.0 : real_field(field_text(row[2]), "risk_value");
  const double lost = row[3].is_null() ? 0.0 : real_field(field_text(row[3]), "risk_value");
  any = any || outside > 0;
  std::ostringstream text;
  // A table whose risks are all 0 loses no share of them.
  text << outside << " of " << all << " " << table << " rows (" << std::fixed
       << std::setprecision(1) << (total > 0.0 ? 100.0 * lost / total : 0.0) << "% of the " << risk
       << ")";
  return text.str();
}

// Whether an annual table, on which every metric of its kind stands, received a row. A driver
// writes its `metrics` row whether or not it found a risk (Pondrel), or may fail to write it
// after its rows (a reported failure): the rows, not the list of metrics, tell whether a metric
// was produced.
bool annual_rows_written(mysqlpp::Connection& metrics) {
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult tables = store_statement(
      query, "select table_name from information_schema.tables where table_schema = database() "
             "and table_name in ('acr_risk', 'ahq_risk') order by table_name");
  for (std::size_t i = 0; i < tables.num_rows(); ++i) {
    const std::string table = quote_identifier(text_of(tables[i][0]));
    if (count_of(metrics, "select exists (select 1 from " + table + ")") > 0) return true;
  }
  return false;
}

// The "analysis year" value as the `control` table holds it; empty when it cannot be read.
std::string analysis_year_text(mysqlpp::Connection& metrics) {
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult rows = store_statement(
        query, std::string("select control_value from control where control_info = '") +
                   metrics_keys::kAnalysisYear + "'");
    if (rows.num_rows() > 0) return text_of(rows[0][0]);
  } catch (const mysqlpp::Exception&) {
    // The reason is given without the value.
  }
  return "";
}

}  // namespace

int warn_of_risks_outside_source_groups(mysqlpp::Connection& results, const TableNames& in) {
  bool any = false;
  std::string cancer, hazard;
  try {
    cancer = outside_rows(results, in, "cancer_risk", "cancer risk", any);
    hazard = outside_rows(results, in, "noncancer_risk", "hazard", any);
  } catch (const std::exception& e) {
    std::cerr << "Error counting the risk rows outside every source group; " << e.what()
              << std::endl;
    return 1;
  }
  if (any) {
    std::cerr << "Warning: " << cancer << " and " << hazard
              << " belong to no source group, so no metric includes them: a row needs a study "
                 "area, a facility and a source type (none of them NULL or 0), and a study area "
                 "that holds the facility in Facilities."
              << std::endl;
  }
  return 0;
}

int require_a_metric(const MetricsGenerator& run, mysqlpp::Connection& results,
                     mysqlpp::Connection& metrics) {
  const char* const head = "No metric was produced: ";
  try {
    if (annual_rows_written(metrics)) return 0;
  } catch (const std::exception& e) {
    std::cerr << "Error counting the metrics of the run; " << e.what() << std::endl;
    return 1;
  }
  if (!run.aggregate_none && !run.aggregate_organ && !run.aggregate_woe && !run.aggregate_all) {
    std::cerr << head << kNoChemicalAggregation << std::endl;
    return 1;
  }
  const std::string years = joined_years(run.year_list);
  bool data_in_years = true;
  try {
    data_in_years = risks_in_years(results, run.input_tables.results, run.year_list);
  } catch (const std::exception& e) {
    std::cerr << head << "the risk results of the analysis years cannot be read; " << e.what()
              << std::endl;
    return 1;
  }
  if (!data_in_years) {
    std::cerr << head << "cancer_risk and noncancer_risk hold no row of " << years;
    const std::string text = analysis_year_text(metrics);
    if (key_is(text, "each") && text != "each") {
      // Only the lower-case word reads the years of the data; any other text is read as a year.
      std::cerr << " (\"analysis year=" << text
                << "\" is read as a year; \"each\", in lower case, takes every year of the data)";
    }
    std::cerr << "." << std::endl;
    return 1;
  }
  std::cerr << head << "no risk row of " << years
            << " matches the run's selections (sel_chemicals, sel_SourceTypes, "
            << (run.model_pondrel ? "sel_states" : "sel_Facilities, sel_StudyAreas")
            << ", the genders and races)." << std::endl;
  return 1;
}

}  // namespace quav
