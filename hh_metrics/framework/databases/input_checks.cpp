// What set-up and the metrics will read, read before the risk metrics database is replaced, so
// that a selection table, race, residency period, analysis year, microenvironmental or population
// database the run cannot use leaves the previous metrics as they were.
#include <functional>

#include "analysis_years.h"
#include "connection_facts.h"
#include "control_readers.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "population_fill.h"
#include "race_rows.h"
#include "residency_lookup.h"
#include "result_fields.h"
#include "selection_tables.h"
#include "sql_text.h"

namespace quav {

namespace {

const char* const kMicroOpenError = "Error opening microenvironmental database. ";

// The gender options compare a gender exactly, letter case included: a person whose per_results
// gender is neither M nor F is in no metric of a gender. Genders named at most.
constexpr int kGendersNamed = 10;

// The note on the persons of `per_results` (on `micro`, spelled `table`) whose gender the options
// compare and that is neither M nor F, or an empty text. The wrapper's exception propagates.
std::string gender_note(mysqlpp::Connection& micro, const std::string& table) {
  mysqlpp::Query query = micro.query();
  const std::string outside =
      " from " + table + " where gender is not null and cast(gender as binary) not in ('M', 'F')";
  const mysqlpp::StoreQueryResult values = store_statement(
      query, "select cast(gender as binary), count(distinct person)" + outside +
                 " group by 1 order by 1 limit " + std::to_string(kGendersNamed + 1));
  if (values.num_rows() == 0) return "";
  const long long left_out = count_of(micro, "select count(distinct person)" + outside);
  const long long all = count_of(micro, "select count(distinct person) from " + table);
  std::string named;
  for (std::size_t i = 0; i < values.num_rows() && i < kGendersNamed; ++i) {
    const long long persons = integer_field(field_text(values[i][1]), "count(distinct person)");
    named += (i > 0 ? ", '" : "'") + text_of(values[i][0]) + "' " + std::to_string(persons) +
             (persons == 1 ? " person" : " persons");
  }
  if (values.num_rows() > kGendersNamed) named += ", ...";
  return "Warning: " + std::to_string(left_out) + " of " + std::to_string(all) + " persons in " +
         table + " of " + attached_database(micro) +
         " are left out of the metrics of each gender: their gender is neither M nor F, letter "
         "case included (" + named + ").";
}

// What a selection table refuses: set-up's message for a table it cannot read or without the ids it
// needs, and an empty sel_SourceTypes, which leaves no source group and so no metric.
std::string selections_refused(mysqlpp::Connection& results, const TableNames& in, bool ombrel) {
  if (std::string refusal = selected_chemicals(results, in).refusal; !refusal.empty()) {
    return refusal;
  }
  const SelectedIds types = selected_source_types(results, in);
  if (!types.refusal.empty()) return types.refusal;
  if (types.ids.empty()) {
    return std::string(kNoSelectedSourceTypes) +
           " No metric is made without a source type; the risk metrics database is not replaced.";
  }
  if (!ombrel) return selected_states(results, in).refusal;
  if (std::string refusal = selected_facilities(results, in).refusal; !refusal.empty()) {
    return refusal;
  }
  return selected_study_areas(results, in).refusal;
}

}  // namespace

std::string MetricsGenerator::residency_refused(const std::string& name,
                                                const InputDatabase& input, const AgeBinSet& bins,
                                                bool start_at_minimum, const char* kind) const {
  mysqlpp::Connection conn(true);
  TableNames found;
  if (std::string refusal = open_residency(conn, credentials_, name, input, found);
      !refusal.empty()) {
    return refusal;
  }
  std::vector<ResidencyPeriod> periods;
  for (const std::string& percentile : residency_percentiles_) {
    if (std::string refusal = look_up_residency_periods(conn, found, percentile, start_at_minimum,
                                                        bins, kind, periods);
        !refusal.empty()) {
      return refusal;
    }
  }
  return "";
}

std::string MetricsGenerator::residencies_refused(mysqlpp::Connection& results) const {
  if (calc_lcr_lt) {
    if (std::string refusal = residency_refused(cancer_ed_database_,
                                                metrics_inputs::kCancerResidency, age_bins_c,
                                                start_min_c, "cancer");
        !refusal.empty()) {
      return refusal;
    }
  }
  if (!calc_hq_lt) return "";
  std::string name;
  std::string refusal = results_control_value(results, input_tables.results("control"),
                                              metrics_keys::kResultsEdDatabase, name);
  if (refusal.empty() && calc_lcr_lt) {
    refusal = two_residency_databases(results, cancer_ed_database_, name);
  }
  if (!refusal.empty()) return refusal;
  return residency_refused(name, metrics_inputs::kHazardResidency, age_bins_nc, start_min_nc,
                           "hazard");
}

std::string MetricsGenerator::years_refused(mysqlpp::Connection& results,
                                            std::vector<std::string>& notes) {
  const TableNames& in = input_tables.results;
  // The years of "each" are the run's from here: a read of both risk tables (10^6 - 10^8 rows) is
  // not made twice.
  if (analysis_year_ == "each") {
    std::vector<std::string> passed_over;
    std::string refusal = every_year(results, in, year_list, passed_over);
    notes.insert(notes.end(), passed_over.begin(), passed_over.end());
    return refusal;
  }
  if (risks_in_years(results, in, year_list)) return "";
  return "No metric can be produced: cancer_risk and noncancer_risk hold no row of " +
         joined_years(year_list) + "; the risk metrics database is not replaced.";
}

std::string MetricsGenerator::exposure_refused(mysqlpp::Connection& results,
                                               std::vector<std::string>& notes) const {
  std::string name;
  if (std::string refusal = results_control_value(results, input_tables.results("control"),
                                                  metrics_keys::kResultsMicroDatabase, name);
      !refusal.empty()) {
    return refusal + "\nError getting name of microenvironmental database from risk results "
                     "database.";
  }
  mysqlpp::Connection micro(true);
  try {
    connect_to(micro, credentials_, name);
    const InputDatabase& input =
        model_ombrel ? metrics_inputs::kOmbrelExposure : metrics_inputs::kPondrelExposure;
    const TableNames tables(micro, input.tables);
    if (std::string refusal = tables.refusal(name); !refusal.empty()) {
      return kMicroOpenError + refusal;
    }
    if (model_ombrel && !sum_genders_c) {
      if (std::string note = gender_note(micro, tables("per_results")); !note.empty()) {
        notes.push_back(note);
      }
    }
  } catch (const std::exception& e) {
    return kMicroOpenError + std::string(e.what());
  }
  return "";
}

std::string MetricsGenerator::population_refused(mysqlpp::Connection& results,
                                                 std::vector<std::string>& notes) {
  if (!model_ombrel || !population_database_needed(*this)) return "";
  mysqlpp::Connection population(true);
  if (std::string refusal = population_database_refusal(*this, results, population);
      !refusal.empty()) {
    return refusal;
  }
  std::string warning;
  std::string refusal = population_sectors_refusal(*this, results, population, warning);
  if (!warning.empty()) notes.push_back(warning);
  return refusal;
}

std::string MetricsGenerator::inputs_refused(mysqlpp::Connection& results,
                                             std::vector<std::string>& notes) {
  const std::function<std::string()> checks[] = {
      [&] { return selections_refused(results, input_tables.results, model_ombrel); },
      [&] {
        std::vector<RaceRow> rows;
        return look_up_races(results, input_tables.results, race_choice, rows);
      },
      [&] { return residencies_refused(results); },
      [&] { return years_refused(results, notes); },
      [&] { return exposure_refused(results, notes); },
      [&] { return population_refused(results, notes); },
  };
  for (const auto& check : checks) {
    if (std::string refusal = check(); !refusal.empty()) return refusal;
  }
  return "";
}

}  // namespace quav
