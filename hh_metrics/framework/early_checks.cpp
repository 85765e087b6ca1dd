// What a run checks before it replaces the risk metrics database: each check returns why the run
// is refused, or nothing, and the first refusal is printed here.
#include "early_checks.h"

#include <mysql++/mysql++.h>
#include <unistd.h>

#include <functional>
#include <iostream>

#include "control_values.h"
#include "db_connect.h"
#include "export_file.h"
#include "finished_results.h"
#include "input_tables.h"
#include "metrics_db.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "negative_populations.h"
#include "sort_memory.h"
#include "sort_settings.h"

namespace quav {

namespace {

// The metrics that bring a year's rows into order through the sort, as "lcr, lcr_lt and sci";
// empty when none is asked for.
std::string sorted_metrics(const MetricsGenerator& run) {
  std::vector<const char*> tags;
  if (run.calc_lcr) tags.push_back("lcr");
  if (run.calc_lcr_lt) tags.push_back("lcr_lt");
  if (run.calc_sci) tags.push_back("sci");
  std::string text;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == tags.size() ? " and " : ", ") + std::string(tags[i]);
  }
  return text;
}

// The buffer obtained for the run, and a work file made and given back, so that a buffer the
// machine cannot give or a directory the sort cannot use is found now rather than after the
// annual tables.
std::string sort_refused(const MetricsGenerator& run) {
  const std::string metrics = sorted_metrics(run);
  if (metrics.empty()) return "";
  try {
    run_sort_memory();
    ::close(open_sort_work_file(sort_work_directory()));
  } catch (const SortingFailure& e) {
    return "Error sorting the rows of " + metrics + ": " + e.what() +
           ". The sort's work files go to the directory TMPDIR names (/tmp when it is not set).";
  }
  return "";
}

// The value of the last line of `key`, or nothing when there is none.
std::optional<std::string> last_value(const std::vector<ControlEntry>& entries, const char* key) {
  std::optional<std::string> value;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, key)) value = e.value;
  }
  return value;
}

// The export, where the server can tell now that it would refuse it: after every metric.
std::string export_refused(ControlValues& control, mysqlpp::Connection& server) {
  try {
    const std::optional<std::string> file = control.find(metrics_keys::kSimDescFile);
    if (!file || file->empty()) return "";  // no export asked for
    return export_refusal(server, *file);
  } catch (const mysqlpp::Exception& e) {
    return std::string("Error checking the metrics text file (\"sim desc file\"); ") + e.what();
  }
}

// The chemical properties database that the control file's last line of its key names, opened as
// the run will open it.
std::string chemical_properties_refused(const MetricsGenerator& run,
                                        const std::vector<ControlEntry>& entries) {
  const std::optional<std::string> name =
      last_value(entries, metrics_keys::kChemicalProperties);
  if (!name) return kNoChemicalProperties;
  const std::string head = "Error opening chemical properties database. ";
  mysqlpp::Connection conn(true);
  try {
    connect_to(conn, run.credentials(), *name);
    const std::string refusal =
        TableNames(conn, metrics_inputs::kChemicalProperties.tables).refusal(*name);
    return refusal.empty() ? "" : head + refusal;
  } catch (const mysqlpp::Exception& e) {
    return head + e.what();
  }
}

// The risk results database the run opens, connected as `results` with its tables looked up into
// the run's input_tables, and the inputs read through it.
std::string results_refused(MetricsGenerator& run, const CheckedInputs& checked,
                            mysqlpp::Connection& results, std::vector<std::string>& notes) {
  const std::string& name = checked.opened.name;
  if (name.empty()) return kNoResultsDatabase;
  const std::string head = "Error opening inhalation risk results database. ";
  try {
    connect_to(results, run.credentials(), name);
    run.input_tables.results = TableNames(results, metrics_inputs::kResults.tables);
    if (const std::string refusal = run.input_tables.results.refusal(name); !refusal.empty()) {
      return head + refusal;
    }
  } catch (const mysqlpp::Exception& e) {
    return head + e.what();
  }
  if (std::string refusal = unfinished_results(results, run.input_tables.results, name);
      !refusal.empty()) {
    return refusal;
  }
  return run.inputs_refused(results, notes);
}

}  // namespace

int check_before_replacing(mysqlpp::Connection& server, const std::vector<ControlEntry>& entries,
                           const CheckedInputs& checked, MetricsGenerator& run) {
  ControlFileLines control(server, entries);
  if (int status = run.read_options(control); status != 0) return status;
  mysqlpp::Connection results(true);
  std::vector<std::string> notes;
  const std::function<std::string()> checks[] = {
      [&] { return chemical_properties_refused(run, entries); },
      [&] { return results_refused(run, checked, results, notes); },
      [&] { return negative_populations(server, run, checked); },
      [&] { return sort_refused(run); },
      [&] { return export_refused(control, server); },
  };
  for (const auto& check : checks) {
    if (const std::string refusal = check(); !refusal.empty()) {
      std::cerr << refusal << std::endl;
      return 1;
    }
  }
  for (const std::string& note : notes) std::cerr << note << std::endl;
  return 0;
}

}  // namespace quav
