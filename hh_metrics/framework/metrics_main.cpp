// Entry of hh_metrics: reads the control file, opens the databases, creates the risk metrics
// database and runs the metrics of the inhalation risk results.
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "control_file.h"
#include "control_table.h"
#include "early_checks.h"
#include "input_tables.h"
#include "metrics_db.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "metrics_state.h"

namespace quav {
namespace {

// The program's connections that a run whose risk metrics database is made at line `position`
// (while the inhalation switch is `inhalation`) uses: the risk metrics one, and the others when
// they are open by then or a later line opens them.
std::vector<mysqlpp::Connection*> program_connections(const std::vector<ControlEntry>& entries,
                                                      std::size_t position, bool inhalation) {
  bool results = g_results_conn.connected();
  bool chem_props = g_chem_props_conn.connected();
  for (std::size_t i = position + 1; i < entries.size(); ++i) {
    const std::string& key = entries[i].key;
    if (key_is(key, metrics_keys::kInhalation)) {
      inhalation = value_is_true(entries[i].value);
    } else if (key_is(key, metrics_keys::kMicroDatabase)) {
      results = results || inhalation;
    } else if (key_is(key, metrics_keys::kChemicalProperties)) {
      chem_props = true;
    }
  }
  std::vector<mysqlpp::Connection*> program = {&g_metrics_conn};
  if (results) program.push_back(&g_results_conn);
  if (chem_props) program.push_back(&g_chem_props_conn);
  return program;
}

// Acts on each line of the control file in turn: the inhalation switch, which `inhalation` holds
// as the last of its lines leaves it; the risk results database, while the run is switched on; the
// risk metrics database, made after `checks` when the file leaves the run switched on
// (`switched_on`), else not at all; the chemical properties database. The tables of the databases
// opened go into `input_tables`. Returns 0, or the status of the first step that failed.
int act_on_lines(const std::vector<ControlEntry>& entries, bool switched_on,
                 const BeforeReplacing& checks, bool& inhalation, InputTableNames& input_tables) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ControlEntry& entry = entries[i];
    const std::string& key = entry.key;
    int status = 0;
    if (key_is(key, metrics_keys::kInhalation)) {
      inhalation = value_is_true(entry.value);
    } else if (key_is(key, metrics_keys::kMicroDatabase)) {
      if (inhalation) status = open_results_db(entry.value, input_tables.results);
    } else if (key_is(key, metrics_keys::kRiskMetricsDatabase)) {
      // A run that the file leaves switched off ends with status 1, and so replaces nothing.
      if (switched_on) {
        status = create_metrics_db(entry.value, checks,
                                   program_connections(entries, i, inhalation));
      }
    } else if (key_is(key, metrics_keys::kChemicalProperties)) {
      status = open_chemical_properties_db(g_chem_props_conn, g_credentials, entry.value,
                                           metrics_inputs::kChemicalProperties.tables,
                                           input_tables.chem_props);
    }
    if (status != 0) return status;
  }
  return 0;
}

int run_program(int argc, char** argv) {
  std::cout << "Quav.Risk-HH inhalation risk metrics generator module version " << g_version
            << std::endl;
  if (credentials_from_env(g_credentials) != 0) return 1;
  if (argc < 2) {
    std::cerr << "Usage: hh_metrics <control file>" << std::endl;
    return 1;
  }
  const std::string path = argv[1];

  // The whole file is read first, so that the risk metrics database can be checked against every
  // database the file names, whatever the order of the lines.
  std::vector<ControlEntry> entries;
  std::string error;
  if (read_control_file(path, entries, error) != 0) {
    std::cerr << error << std::endl;
    return 1;
  }

  // The path goes into the `control` table of the risk metrics database: refuse it before any
  // database is dropped, as an over-long line is refused.
  bool switched_on = false;
  for (const ControlEntry& entry : entries) {
    if (key_is(entry.key, metrics_keys::kInhalation)) switched_on = value_is_true(entry.value);
  }
  if (switched_on && control_file_row_path(path).size() > kMaxControlValue) {
    std::cerr << "ERROR! The control file's path is longer than " << kMaxControlValue
              << " characters, more than the control table holds." << std::endl;
    return 1;
  }

  // A run that goes on to its set-up reads its options, and checks what would fail it later,
  // before the risk metrics database is replaced; it uses the options as read there.
  auto generator = std::make_unique<MetricsGenerator>(g_credentials);
  const BeforeReplacing checks = [&](mysqlpp::Connection& server, const std::string& name) {
    return check_before_replacing(server, name, entries, path, *generator);
  };

  bool inhalation = false;
  // The tables of the databases opened here, as their openers looked them up.
  InputTableNames input_tables;
  if (int status = act_on_lines(entries, switched_on, checks, inhalation, input_tables);
      status != 0) {
    return status;
  }
  if (!inhalation) {
    std::cerr << "User selected to not calculate inhalation metrics. Exiting program." << std::endl;
    return 1;
  }
  if (int status = load_control_file(path, entries, inhalation); status != 0) return status;

  generator->input_tables = input_tables;
  if (int status = generator->run(g_results_conn, g_metrics_conn, g_chem_props_conn); status != 0) {
    return status;
  }
  if (int status = stamp_end_time(g_metrics_conn); status != 0) return status;
  return close_databases(inhalation);
}

}  // namespace
}  // namespace quav

int main(int argc, char** argv) {
  try {
    return quav::run_program(argc, argv);
  } catch (const std::exception& e) {
    // A step that meets data it cannot use ends here with a message instead of aborting.
    std::cerr << "hh_metrics failed: " << e.what() << std::endl;
    return 1;
  }
}
