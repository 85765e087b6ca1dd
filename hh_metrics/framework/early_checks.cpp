// What a run checks before it replaces the risk metrics database.
#include "early_checks.h"

#include <mysql++/mysql++.h>
#include <unistd.h>

#include <iostream>

#include "control_values.h"
#include "export_file.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "negative_populations.h"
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

// The buffer's setting and a work file made and given back, so that a directory the sort cannot
// use is found now rather than after the annual tables. Returns 0, or 1 after its message.
int check_sort(const MetricsGenerator& run) {
  const std::string metrics = sorted_metrics(run);
  if (metrics.empty()) return 0;
  try {
    sort_buffer_bytes();
    ::close(open_sort_work_file(sort_work_directory()));
  } catch (const SortingFailure& e) {
    std::cerr << "Error sorting the rows of " << metrics << ": " << e.what()
              << ". The sort's work files go to the directory TMPDIR names (/tmp when it is not "
                 "set)."
              << std::endl;
    return 1;
  }
  return 0;
}

// The risk metrics database the run replaces: the last "risk metrics database" line.
std::string metrics_database(const std::vector<ControlEntry>& entries) {
  std::string name;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, metrics_keys::kRiskMetricsDatabase)) name = e.value;
  }
  return name;
}

// A second run with the export file of the first would compute every metric and only then be
// refused by the server. Returns 0, or 1 after its message.
int check_export_file(mysqlpp::Connection& server, ControlValues& control,
                      const std::vector<ControlEntry>& entries) {
  const std::optional<std::string> file = control.find(metrics_keys::kSimDescFile);
  if (!file || file->empty()) return 0;  // no export asked for
  if (!export_file_exists(server, *file, metrics_database(entries))) return 0;
  std::cerr << "Error writing metrics text file. File '" << *file
            << "' already exists on the database server, which does not write over a file "
               "(\"sim desc file\"): move or remove it, or name a new file; the risk metrics "
               "database is not replaced."
            << std::endl;
  return 1;
}

}  // namespace

int check_before_replacing(mysqlpp::Connection& server, const std::vector<ControlEntry>& entries,
                           const CheckedInputs& checked, MetricsGenerator& run) {
  ControlFileLines control(server, entries);
  if (int status = run.read_options(control); status != 0) return status;
  if (check_sort(run) != 0) return 1;
  try {
    if (check_export_file(server, control, entries) != 0) return 1;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error checking the metrics text file (\"sim desc file\"); " << e.what()
              << std::endl;
    return 1;
  }
  return refuse_negative_populations(server, run, checked);
}

}  // namespace quav
