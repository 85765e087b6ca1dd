// What a run checks before it replaces the risk metrics database: each check returns why the run
// is refused, or nothing, and what the checks say is printed here.
#include "early_checks.h"

#include <mysql++/mysql++.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>

#include "control_values.h"
#include "db_connect.h"
#include "export_file.h"
#include "finished_results.h"
#include "input_tables.h"
#include "metrics_db.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "named_databases.h"
#include "negative_populations.h"
#include "read_checks.h"
#include "sort_memory.h"
#include "sort_settings.h"

namespace quav {

namespace {

// What the checks learn on their way, for the checks after them.
struct Checked {
  std::optional<ControlFileLines> lines;  // compared by the first check
  std::vector<ResultsDatabase> results;   // of the control file's "micro database" lines
  CheckedInputs inputs;
};

// ---- the databases the run reads, its claims, its control lines -------------------------------

// The first check: the control file compared, the databases it names looked up, and the risk
// metrics database none of them.
std::string protected_database(mysqlpp::Connection& server, const std::string& name,
                               const std::vector<ControlEntry>& entries, const std::string& path,
                               Checked& checked) {
  checked.lines.emplace(server, entries, path);
  checked.results = named_results_databases(server, entries);
  checked.inputs.opened = opened_results_database(entries, checked.results);
  const std::string reason = protected_reason(server, name, *checked.lines, checked.results);
  if (reason.empty()) return "";
  return kMetricsDbOpenError + name + " is " + reason + "; it is not replaced.";
}

// Whether the run reads per_results: its "micro model", as the run reads it, is Ombrel in any
// letter case.
bool ombrel_run(ControlFileLines& lines) {
  const std::optional<std::string> model = lines.find(metrics_keys::kMicroModel);
  return model && key_is(*model, "ombrel");
}

// The claim on the per_results table that an Ombrel run reads: that of the microenvironmental
// database which the risk results database the run opens names in its `control` table. A results
// database that does not exist, or holds no `control` table, names nothing: the run stops before
// it would read per_results.
std::string per_results_refused(mysqlpp::Connection& server, MetricsGenerator& run,
                                Checked& checked) {
  const ResultsDatabase& opened = checked.inputs.opened;
  if (opened.name.empty() || !ombrel_run(*checked.lines)) return "";
  if (!opened.unreadable.empty()) {
    return "The per_results table it reads cannot be claimed, since the control table of the risk "
           "results database " + opened.name + " cannot be read: " + opened.unreadable;
  }
  const std::vector<std::string> micro = opened.named(metrics_keys::kResultsMicroDatabase);
  return run.claims.claim_per_results(server, micro);
}

// ---- the options, and what they make the run read --------------------------------------------

// The run options read from the compared lines, each reader's message said. Returns set-up's
// message for the first option it refuses.
std::string options_refused(MetricsGenerator& run, ControlFileLines& lines,
                            std::vector<std::string>& said) {
  const int status = run.read_options(lines);
  said = lines.take_messages();
  if (status == 0) return "";
  if (said.empty()) return "The run options cannot be read.";
  const std::string refusal = said.back();
  said.pop_back();
  return refusal;
}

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
std::string export_refused(ControlFileLines& lines, mysqlpp::Connection& server) {
  try {
    const std::optional<std::string> file = lines.find(metrics_keys::kSimDescFile);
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
// the run's input_tables; every read the run's options declare, probed as the run's user on
// `server`; and the inputs read through the results database.
std::string results_refused(MetricsGenerator& run, mysqlpp::Connection& server,
                            const std::vector<ControlEntry>& entries, const CheckedInputs& checked,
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
  if (std::string refusal = declared_reads_refused(
          server, run, checked, last_value(entries, metrics_keys::kChemicalProperties));
      !refusal.empty()) {
    return refusal;
  }
  return run.inputs_refused(results, notes);
}

// A check of the databases and claims, whose failure to ask the server refuses the run.
std::string unless_unknown(const std::function<std::string()>& check) {
  try {
    return check();
  } catch (const std::exception& e) {
    return kMetricsDbOpenError + std::string(e.what());
  }
}

}  // namespace

int check_before_replacing(mysqlpp::Connection& server, const std::string& name,
                           const std::vector<ControlEntry>& entries, const std::string& path,
                           MetricsGenerator& run) {
  const std::string not_replaced = kMetricsDbOpenError + name + " is not replaced. ";
  const auto unless_refused = [&](const std::string& reason) {
    return reason.empty() ? "" : not_replaced + reason;
  };
  Checked checked;
  mysqlpp::Connection results(true);
  std::vector<std::string> said;   // what a check says whether or not the run goes on
  std::vector<std::string> notes;  // what is said once every check has passed
  const std::function<std::string()> checks[] = {
      [&] {
        return unless_unknown(
            [&] { return protected_database(server, name, entries, path, checked); });
      },
      // The risk results database is the run's to read from now until the run ends.
      [&] {
        return unless_unknown([&] {
          return unless_refused(
              run.claims.claim_results_database(server, checked.inputs.opened.name));
        });
      },
      [&] {
        return unless_unknown([&] {
          const std::string reason = run.claims.claim_metrics_database(server, name);
          return reason.empty() ? "" : kMetricsDbOpenError + name + " " + reason;
        });
      },
      [&] {
        return unless_unknown([&] {
          return unless_refused(
              ambiguous_inputs(server, *checked.lines, checked.results, checked.inputs.further));
        });
      },
      // Every line must go into `control`, and per_results be the run's to read, before the drop.
      [&] { return unless_refused(checked.lines->refused()); },
      [&] {
        return unless_unknown(
            [&] { return unless_refused(per_results_refused(server, run, checked)); });
      },
      [&] { return options_refused(run, *checked.lines, said); },
      [&] { return chemical_properties_refused(run, entries); },
      [&] { return results_refused(run, server, entries, checked.inputs, results, notes); },
      [&] { return negative_populations(server, run, checked.inputs); },
      [&] { return sort_refused(run); },
      [&] { return export_refused(*checked.lines, server); },
  };
  for (const auto& check : checks) {
    const std::string refusal = check();
    for (const std::string& line : said) std::cerr << line << std::endl;
    said.clear();
    if (!refusal.empty()) {
      std::cerr << refusal << std::endl;
      return 1;
    }
  }
  for (const std::string& note : notes) std::cerr << note << std::endl;
  return 0;
}

}  // namespace quav
