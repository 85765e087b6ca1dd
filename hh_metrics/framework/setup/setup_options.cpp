// Set-up of the run, first phase: the reference rows, residency periods, races and analysis years
// that follow from the run options (run_options.cpp); then the chemical and geography phases.
#include <algorithm>
#include <iostream>

#include "analysis_years.h"
#include "connection_facts.h"
#include "connection_reserve.h"
#include "control_file.h"
#include "control_readers.h"
#include "control_values.h"
#include "copied_texts.h"
#include "database_names.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "race_rows.h"
#include "reported_statement.h"
#include "residency_lookup.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

// Sets up the run in three phases, options then chemicals then geography, and returns the first
// nonzero status; a FieldError from any phase becomes a message and status 1. setup_options reads
// the control options unless they were read already, then writes reference rows through one Query
// on the metrics connection: cancer age and risk bins, cancer residency periods when calc_lcr_lt,
// genders and races for both "C" and "NC", hazard bins and residency periods when calc_hq_lt, and
// last the analysis years. setup_residency_periods opens a residency database for each kind and
// fills its periods percentile by percentile.
int MetricsGenerator::setup(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                            mysqlpp::Connection& chem_props) {
  try {
    if (int status = setup_options(results, metrics); status != 0) return status;
    if (int status = setup_chemicals(results, metrics, chem_props); status != 0) return status;
    return setup_geography(results, metrics);
  } catch (const FieldError& e) {
    // The steps that meet a field without a number name it in their own messages; this catches
    // the rest.
    std::cerr << "Error setting up the risk metrics run: " << e.what() << std::endl;
    return 1;
  }
}

int MetricsGenerator::setup_options(mysqlpp::Connection& results, mysqlpp::Connection& metrics) {
  // When options_read_ is set, read_options already ran and the control table is not read again.
  if (!options_read_) {
    mysqlpp::Query query = metrics.query();
    ControlTable control(query);
    if (int status = read_options(control); status != 0) return status;
  }
  // This one Query carries every insert of this phase, so all reference rows go to the metrics
  // connection.
  mysqlpp::Query writes = metrics.query();

  // Cancer age bins and risk bins; a failure of the age bins has printed its message and set-up
  // goes on.
  age_bins_c.write(writes, "C");
  if (int status = risk_bins_c.write(writes, "C"); status != 0) return status;
  if (calc_lcr_lt) {
    // False picks the cancer kind: the database named by cancer_ed_database_, the labels
    // res_percentile_label_c and start_min_c.
    if (int status = setup_residency_periods(results, false); status != 0) return status;
  }

  // Genders and races; the status of the reference rows is not looked at.
  for (const std::string& gender : genders_c) {
    write_gender(writes, "C", gender);
    write_gender(writes, "NC", gender);
  }
  // A nonzero result here stops set-up before any race row is written.
  if (fit_copied_texts(metrics, results,
                       {{"races", "RaceDesc", input_tables.results("Races"), "RaceDesc"},
                        {"races", "ShortDesc", input_tables.results("Races"), "ShortDesc"}}) != 0) {
    return 1;
  }
  if (int status = setup_races(results, writes); status != 0) return status;

  // Hazard age bins and hazard bins.
  age_bins_nc.write(writes, "NC");
  if (int status = risk_bins_nc.write(writes, "NC"); status != 0) return status;
  if (calc_hq_lt) {
    if (int status = setup_residency_periods(results, true); status != 0) return status;
  }

  // The years of "each" were read before the drop, where the run checks its inputs.
  if (analysis_year_ == "each" && year_list.empty()) {
    std::vector<std::string> passed_over;
    const std::string refusal = every_year(results, input_tables.results, year_list, passed_over);
    // Passed-over messages are printed even when every_year then refuses, and a refusal is any
    // non-empty text.
    for (const std::string& message : passed_over) std::cerr << message << std::endl;
    if (!refusal.empty()) {
      std::cerr << refusal << std::endl;
      return 1;
    }
  }
  // With any other analysis year, year_list holds whatever was set before this call.
  return write_years(writes);
}

int MetricsGenerator::setup_residency_periods(mysqlpp::Connection& results, bool hazard) {
  // The hazard metrics' residency percentile database is the one the risk results were made with.
  std::string name = cancer_ed_database_;
  if (hazard) {
    // This read replaces the cancer name with the value from the results database's control table.
    if (read_results_control_chars(results, input_tables.results("control"),
                                   metrics_keys::kResultsEdDatabase, name) != 0) {
      return 1;
    }
    // The two names are compared only when both kinds run; alone, the hazard kind takes its
    // database without a check.
    if (calc_lcr_lt) {
      if (const std::string refusal = two_residency_databases(results, cancer_ed_database_, name);
          !refusal.empty()) {
        std::cerr << refusal << std::endl;
        return 1;
      }
    }
  }
  LentConnection residency;
  if (int status = open_residency_database(
          residency, name,
          hazard ? metrics_inputs::kHazardResidency : metrics_inputs::kCancerResidency);
      status != 0) {
    return status;
  }
  (hazard ? res_percentile_label_nc : res_percentile_label_c).clear();
  // Percentiles are handled in order, and the first nonzero status returns at once.
  for (const std::string& percentile : residency_percentiles_) {
    const int status = hazard ? residency_periods_hazard(residency, percentile, start_min_nc)
                              : residency_periods_cancer(residency, percentile, start_min_c);
    if (status != 0) return status;
  }
  residency.give_back();
  return 0;
}

int MetricsGenerator::setup_races(mysqlpp::Connection& results, mysqlpp::Query& writes) {
  // add_race keeps races_c and races_nc holding the same ids in the same order as the rows written
  // for "C" and "NC"; the write statuses are not checked.
  auto add_race = [&](int id, const std::string& description, const std::string& short_name) {
    races_c.push_back(id);
    races_nc.push_back(id);
    write_race(writes, "C", id, description, short_name);
    write_race(writes, "NC", id, description, short_name);
  };
  std::vector<RaceRow> rows;
  if (const std::string refusal = look_up_races(results, input_tables.results, race_choice, rows);
      !refusal.empty()) {
    std::cerr << refusal << std::endl;
    return 1;
  }
  // With no rows, any race_choice falls back to a single sum race with id 0. For example, "each"
  // with an empty Races table prints the notice and leaves races_c = {0}, with "sum" rows for both
  // types.
  if (rows.empty()) {
    if (key_is(race_choice, "each")) {
      std::cerr << "No races read from input database. Changing to sum." << std::endl;
    }
    sum_races_c = sum_races_nc = true;
    add_race(0, "sum", "sum");
    return 0;
  }
  for (const RaceRow& row : rows) add_race(row.id, row.description, row.short_name);
  return 0;
}

int MetricsGenerator::open_residency_database(mysqlpp::Connection& residency,
                                              const std::string& name, const InputDatabase& input) {
  const std::string refusal =
      open_residency(residency, credentials_, name, input, input_tables.residency);
  // open_residency signals success with an empty refusal, and anything else is printed and gives
  // 1.
  if (refusal.empty()) return 0;
  std::cerr << refusal << std::endl;
  return 1;
}

// ---- reference rows -----------------------------------------------------------------------------

int MetricsGenerator::write_gender(mysqlpp::Query& query, const std::string& rtype,
                                   const std::string& gender) {
  // Both values go through sql_quote with this query before they are placed in the statement text.
  return run_reported(query,
                      "insert into genders(RType, GenderID) values (" + sql_quote(query, rtype) +
                          ", " + sql_quote(query, gender) + ")",
                      "Failure writing genders to database; ");
}

int MetricsGenerator::write_race(mysqlpp::Query& query, const std::string& rtype, int race_id,
                                 const std::string& race_desc, const std::string& short_desc) {
  // The integer race_id goes in unquoted, while the three texts are quoted.
  return run_reported(query,
                      "insert into races(RType, RaceID, RaceDesc, ShortDesc) values (" +
                          sql_quote(query, rtype) + ", " + std::to_string(race_id) + ", " +
                          sql_quote(query, race_desc) + ", " + sql_quote(query, short_desc) + ")",
                      "Failure writing races to database; ");
}

int MetricsGenerator::write_years(mysqlpp::Query& query) {
  // An empty year_list writes nothing and returns 0; on the first failing insert, the years
  // written before it stay in the table.
  for (int year : year_list) {
    if (run_reported(query, "insert into years(year_num) values (" + std::to_string(year) + ")",
                     "Failure writing year to database; ") != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace quav
