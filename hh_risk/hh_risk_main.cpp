// Entry of hh_risk: reads the control file, sets up the databases and runs the ingestion and
// inhalation risk calculations.
#include <algorithm>
#include <iostream>
#include <memory>
#include <mysql++/mysql++.h>
#include <vector>

#include "cohort_risk.h"
#include "connection_reserve.h"
#include "control_file.h"
#include "control_table.h"
#include "input_reads.h"
#include "input_tables.h"
#include "micro_risk.h"
#include "program_state.h"
#include "results_dbs.h"
#include "risk_keys.h"

namespace quav {
namespace {

// Copies the control file's path and lines into the `control` table of each results database whose
// run is switched on.
int load_control_file(const std::string& path, const std::vector<ControlEntry>& entries,
                      bool ingestion, bool inhalation) {
  struct Target {
    bool on;
    mysqlpp::Connection& conn;
    const char* name_error;
    const char* line_error;
  };
  const Target targets[] = {
      {ingestion, g_cohort_risk_conn, "Inserting control file name into ingestion database failed. ",
       "Loading control file into ingestion database failed. "},
      {inhalation, g_micro_risk_conn,
       "Inserting control file name into inhalation database failed. ",
       "Loading control file into inhalation database failed. "},
  };
  const std::string stored_path = control_file_row_path(path);
  for (const Target& t : targets) {
    if (!t.on) continue;
    try {
      insert_control_row(t.conn, "Control File", stored_path);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << t.name_error << e.what() << std::endl;
      return 1;
    }
  }
  for (const ControlEntry& entry : entries) {
    for (const Target& t : targets) {
      if (!t.on) continue;
      try {
        insert_control_row(t.conn, entry.key, entry.value);
      } catch (const mysqlpp::Exception& e) {
        std::cerr << t.line_error << e.what() << std::endl;
        return 1;
      }
    }
  }
  return 0;
}

int close_databases(bool ingestion, bool inhalation) {
  g_chem_props_conn.disconnect();
  if (ingestion) {
    g_cohort_conn.disconnect();
    g_cohort_risk_conn.disconnect();
  }
  if (inhalation) {
    g_micro_conn.disconnect();
    g_micro_risk_conn.disconnect();
  }
  return 0;
}

// Names, in g_named_databases, the databases of the lines that act: an input or results database
// line of a run counts only when that run is switched on at the line, as the driver acts on it,
// and the chemical properties database always. When a run ends switched on, the lines also go into
// `control`, where every line whose key ends in "database" names one (g_copied_lines).
void collect_named_databases(const std::vector<ControlEntry>& entries) {
  bool ingestion = false;
  bool inhalation = false;
  for (const ControlEntry& entry : entries) {
    const std::string& key = entry.key;
    if (key_is(key, risk_keys::kIngestion)) {
      ingestion = value_is_true(entry.value);
    } else if (key_is(key, risk_keys::kInhalation)) {
      inhalation = value_is_true(entry.value);
    } else if (key_is(key, risk_keys::kCohortDatabase) ||
               key_is(key, risk_keys::kCohortRiskDatabase)) {
      if (ingestion) g_named_databases.push_back(entry.value);
    } else if (key_is(key, risk_keys::kMicroDatabase) ||
               key_is(key, risk_keys::kMicroRiskDatabase)) {
      if (inhalation) g_named_databases.push_back(entry.value);
    } else if (key_is(key, risk_keys::kChemicalProperties)) {
      g_named_databases.push_back(entry.value);
    }
  }
  if (ingestion || inhalation) g_copied_lines = entries;
}

// The switch a run ends up with: the last of its lines decides, as the copy into `control` does.
bool final_switch(const std::vector<ControlEntry>& entries, const char* key) {
  bool on = false;
  for (const ControlEntry& entry : entries) {
    if (key_is(entry.key, key)) on = value_is_true(entry.value);
  }
  return on;
}

// A results database that a line of the control file claimed, to be made once every one is.
struct ClaimedDb {
  bool ingestion;  // the risk ingestion database, else the risk inhalation one
  std::string name;
  bool overwrite;  // "overwrite output database" was in force at its line
};

// After a failure before any results database was replaced: names the ones claimed so far, which
// the run leaves as they were.
void report_kept(const std::vector<ClaimedDb>& claimed) {
  for (const ClaimedDb& db : claimed) {
    std::cerr << "The risk " << (db.ingestion ? "ingestion" : "inhalation") << " database "
              << db.name << " is left as it was." << std::endl;
  }
}

// Replaces every claimed results database, the tables of all of them dropped at once first, with
// `per_results` of input inhalation database `per_results_db` (unless empty), which the run
// rebuilds, and makes each anew in the order of its line.
int replace_results_dbs(const std::vector<ClaimedDb>& claimed, const std::string& per_results_db) {
  if (claimed.empty()) return 0;
  std::vector<std::string> replaced;
  for (const ClaimedDb& db : claimed) {
    if (db.overwrite) replaced.push_back(db.name);
  }
  mysqlpp::Connection& conn = claimed.front().ingestion ? g_cohort_risk_conn : g_micro_risk_conn;
  if ((!replaced.empty() || !per_results_db.empty()) &&
      drop_results_tables(conn, replaced, per_results_db) != 0) {
    return 1;
  }
  for (const ClaimedDb& db : claimed) {
    const int status = db.ingestion ? create_cohort_risk_db(db.name, db.overwrite)
                                    : create_micro_risk_db(db.name, db.overwrite);
    if (status != 0) return status;
  }
  return 0;
}

// The switches a run ends the control file with.
struct Switches {
  bool ingestion;
  bool inhalation;
};

// A run switched on at the end of the control file needs the results database of a line read
// while it was on: without one, the copy of the control file would fail, after the other run's
// database had been replaced. Refused first instead, with the copy's message. Returns 0 / 1.
int check_results_named(const std::vector<ClaimedDb>& replaced, Switches on) {
  for (const bool ingestion : {true, false}) {
    if (!(ingestion ? on.ingestion : on.inhalation)) continue;
    const auto of_run = [&](const ClaimedDb& db) { return db.ingestion == ingestion; };
    if (std::any_of(replaced.begin(), replaced.end(), of_run)) continue;
    const char* run = ingestion ? "ingestion" : "inhalation";
    std::cerr << "Inserting control file name into " << run << " database failed. No \"risk "
              << "database " << (ingestion ? "cohort" : "micro") << "\" line was read while the "
              << run << " run was switched on." << std::endl;
    return 1;
  }
  return 0;
}

// What the runs write beside their results databases and what those databases' `control` tables
// are to take, checked once every line has acted and before any results database is replaced: a
// results database for every run switched on, the per_results that an Ombrel run rebuilds in its
// input database (claimed, and then named in `per_results_db`), the lines of the control file
// (and its `path`), the inputs the runs read after the drop, and the user's rights to make every
// one of them. `replaced` holds the claimed results databases of the runs switched on. Returns
// 0, or 1 after its message.
int check_before_replacing(const std::vector<ControlEntry>& entries,
                           const std::vector<ClaimedDb>& replaced, Switches on,
                           const std::string& micro_database, const std::string& path,
                           std::string& per_results_db) {
  if (check_results_named(replaced, on) != 0) return 1;
  if (replaced.empty()) return 0;
  // The control file compared once, as the `control` tables will take its lines, for every check
  // below: the values the runs read back, and a line the tables would refuse.
  mysqlpp::Connection& server =
      replaced.front().ingestion ? g_cohort_risk_conn : g_micro_risk_conn;
  ControlLineComparison compared;
  if (compare_control_file(server, entries, path, on.inhalation, read_back_keys(), compared) !=
      0) {
    return 1;
  }
  const ReadBackValues values = read_back_values(compared, entries);
  const bool micro_claimed = std::any_of(replaced.begin(), replaced.end(),
                                         [](const ClaimedDb& db) { return !db.ingestion; });
  bool rebuilt = false;
  if (on.inhalation && micro_claimed && !micro_database.empty() &&
      claim_per_results(values.micro_model, micro_database, rebuilt) != 0) {
    return 1;
  }
  if (rebuilt) per_results_db = micro_database;
  // A line the `control` tables would refuse (a key given twice, a character they cannot hold) is
  // refused now, not after the databases are replaced; so is an input the runs could not read.
  if (!compared.refused.empty()) {
    std::cerr << "ERROR! " << compared.refused << std::endl;
    return 1;
  }
  if (check_input_reads(values, on.ingestion, on.inhalation) != 0) return 1;
  // The drop is the last step that a refusal may precede: the run must be able to make what it
  // drops anew.
  for (const ClaimedDb& db : replaced) {
    const int status = db.ingestion ? check_cohort_risk_rights(db.name, db.overwrite)
                                    : check_micro_risk_rights(db.name, db.overwrite);
    if (status != 0) return status;
  }
  return per_results_db.empty() ? 0 : check_per_results_rights(per_results_db);
}

// The connections the runs switched on by `on` hold at once, opened before any results database is
// replaced (connection_reserve.h): beside the program's own that the lines opened, the residency
// period database of the ingestion run and the two loads of the inhalation run's risk rows.
// Returns 0, or 1 after the message.
int reserve_connections(Switches on) {
  std::vector<mysqlpp::Connection*> program;
  for (mysqlpp::Connection* conn : {&g_chem_props_conn, &g_cohort_conn, &g_micro_conn,
                                    &g_cohort_risk_conn, &g_micro_risk_conn}) {
    if (conn->connected()) program.push_back(conn);
  }
  ReserveSize size;
  size.connections = on.ingestion ? 1 : 0;
  size.infile_handles = on.inhalation ? 2 : 0;
  const std::string refused = open_connection_reserve(g_credentials, size, program);
  if (refused.empty()) return 0;
  std::cerr << "ERROR! " << refused << std::endl;
  return 1;
}

// The claimed results databases that the run replaces: those of the runs switched on at the end
// of the control file. A database claimed while its run was on, and left by a later line that
// switched the run off, is said to be left as it was.
std::vector<ClaimedDb> replaced_dbs(const std::vector<ClaimedDb>& claimed, Switches on) {
  std::vector<ClaimedDb> replaced;
  for (const ClaimedDb& db : claimed) {
    if (db.ingestion ? on.ingestion : on.inhalation) {
      replaced.push_back(db);
      continue;
    }
    const char* run = db.ingestion ? "ingestion" : "inhalation";
    std::cerr << "The risk " << run << " database " << db.name << " is left as it was: a later line "
              << "of the control file switches the " << run << " run off." << std::endl;
  }
  return replaced;
}

// What a control file that switches no run on at its end is told: the runs' last switch lines, as
// the file holds them, since a switch is on only for the value "true" ("yes", or "true" with a
// blank after it, are off), and that nothing was replaced.
std::string no_run_switched_on(const std::vector<ControlEntry>& entries) {
  std::string found;
  for (const char* key : {risk_keys::kIngestion, risk_keys::kInhalation}) {
    const ControlEntry* last = nullptr;
    for (const ControlEntry& entry : entries) {
      if (key_is(entry.key, key)) last = &entry;
    }
    found += found.empty() ? "" : ", and ";
    found += last == nullptr ? "no \"" + std::string(key) + "\" line"
                             : "the last \"" + std::string(key) + "\" line is line " +
                                   std::to_string(last->line) + " \"" + line_text(*last) + "\"";
  }
  return "No run is switched on at the end of the control file: " + found +
         ". A run is switched on only by the value true, in any letter case and with nothing "
         "around it. Nothing was computed and no database was replaced.";
}

// What the lines of the control file leave once each has acted: the runs' switches as the last of
// their lines leave them, the results databases claimed, the input inhalation database opened.
struct LinesActedOn {
  bool ingestion = false;
  bool inhalation = false;
  std::vector<ClaimedDb> claimed;
  std::string micro_database;
};

// Each line acts as it is read, but a results database line only claims its database: every
// input is opened and every results database claimed before any is replaced, so that a refusal
// of any of them leaves all of them as they were. Returns 0, or the status of the first line
// that failed.
int act_on_lines(const std::vector<ControlEntry>& entries, LinesActedOn& lines) {
  const auto claim = [&](bool for_ingestion, const std::string& name) {
    // A second line for the same run makes its connection anew, which gives the first claim back.
    const auto same_run = [&](const ClaimedDb& db) { return db.ingestion == for_ingestion; };
    lines.claimed.erase(std::remove_if(lines.claimed.begin(), lines.claimed.end(), same_run),
                        lines.claimed.end());
    const int status = for_ingestion ? claim_cohort_risk_db(name) : claim_micro_risk_db(name);
    if (status == 0) lines.claimed.push_back({for_ingestion, name, g_overwrite_output});
    return status;
  };
  for (const ControlEntry& entry : entries) {
    const std::string& key = entry.key;
    const std::string& value = entry.value;
    int status = 0;
    if (key_is(key, risk_keys::kOverwriteOutput)) {
      if (value_is_true(value)) g_overwrite_output = true;
    } else if (key_is(key, risk_keys::kIngestion)) {
      lines.ingestion = value_is_true(value);
    } else if (key_is(key, risk_keys::kInhalation)) {
      lines.inhalation = value_is_true(value);
    } else if (key_is(key, risk_keys::kCohortDatabase)) {
      if (lines.ingestion) status = open_cohort_db(value);
    } else if (key_is(key, risk_keys::kCohortRiskDatabase)) {
      if (lines.ingestion) status = claim(true, value);
    } else if (key_is(key, risk_keys::kMicroDatabase)) {
      if (lines.inhalation) {
        status = open_micro_db(value);
        lines.micro_database = value;
      }
    } else if (key_is(key, risk_keys::kMicroRiskDatabase)) {
      if (lines.inhalation) status = claim(false, value);
    } else if (key_is(key, risk_keys::kChemicalProperties)) {
      status = open_chemical_properties_db(g_chem_props_conn, g_credentials, value,
                                           input_tables::kChemicalProperties.tables,
                                           g_input_tables.chem_props);
    }
    if (status != 0) return status;
  }
  return 0;
}

int run_switched_on(bool ingestion, bool inhalation);

int run_program(int argc, char** argv) {
  std::cout << "Quav.Risk-HH module version " << g_version << std::endl;
  if (credentials_from_env(g_credentials) != 0) return 1;
  if (argc < 2) {
    std::cerr << "Usage: hh_risk <control file>" << std::endl;
    return 1;
  }
  const std::string path = argv[1];
  g_overwrite_output = false;

  std::vector<ControlEntry> entries;
  std::string error;
  if (read_control_file(path, entries, error) != 0) {
    std::cerr << error << std::endl;
    return 1;
  }
  // The path goes into the `control` table of each results database; refuse it before the lines
  // below drop or make any database, as an over-long line is refused.
  if ((final_switch(entries, risk_keys::kIngestion) ||
       final_switch(entries, risk_keys::kInhalation)) &&
      control_file_row_path(path).size() > kMaxControlValue) {
    std::cerr << "ERROR! The control file's path is longer than " << kMaxControlValue
              << " characters, more than the control table holds." << std::endl;
    return 1;
  }
  collect_named_databases(entries);

  LinesActedOn lines;
  if (int status = act_on_lines(entries, lines); status != 0) {
    report_kept(lines.claimed);
    return status;
  }
  const bool ingestion = lines.ingestion;
  const bool inhalation = lines.inhalation;
  const std::vector<ClaimedDb>& claimed = lines.claimed;
  const std::string& micro_database = lines.micro_database;
  const Switches on = {ingestion, inhalation};
  const std::vector<ClaimedDb> replaced = replaced_dbs(claimed, on);
  if (!ingestion && !inhalation) {
    // Nothing to run: ended as a complete run, but said, so that it is not taken for one.
    std::cerr << no_run_switched_on(entries) << std::endl;
    return close_databases(false, false);
  }
  std::string per_results_db;
  if (check_before_replacing(entries, replaced, on, micro_database, path, per_results_db) != 0 ||
      (!replaced.empty() && reserve_connections(on) != 0)) {
    report_kept(replaced);
    return 1;
  }
  if (int status = replace_results_dbs(replaced, per_results_db); status != 0) return status;

  if (int status = load_control_file(path, entries, ingestion, inhalation); status != 0) {
    return status;
  }
  return run_switched_on(ingestion, inhalation);
}

// The runs switched on, the ingestion run first, each stamped when it is complete.
int run_switched_on(bool ingestion, bool inhalation) {
  if (ingestion) {
    auto cohort_risk = std::make_unique<CohortRisk>(g_credentials, g_input_tables.ingestion,
                                                    g_input_tables.chem_props);
    if (int status = cohort_risk->run(g_cohort_conn, g_cohort_risk_conn, g_chem_props_conn);
        status != 0) {
      return status;
    }
    if (int status = stamp_end_time(g_cohort_risk_conn); status != 0) return status;
  }
  if (inhalation) {
    auto micro_risk = std::make_unique<MicroRisk>(g_credentials, g_input_tables.inhalation,
                                                  g_input_tables.chem_props);
    if (int status = micro_risk->run(g_micro_conn, g_micro_risk_conn, g_chem_props_conn);
        status != 0) {
      return status;
    }
    if (int status = stamp_end_time(g_micro_risk_conn); status != 0) return status;
  }
  return close_databases(ingestion, inhalation);
}

}  // namespace
}  // namespace quav

int main(int argc, char** argv) {
  try {
    return quav::run_program(argc, argv);
  } catch (const std::exception& e) {
    // A step that meets data it cannot use (a field that holds no number, say) ends here with a
    // message instead of aborting.
    std::cerr << "hh_risk failed: " << e.what() << std::endl;
    return 1;
  }
}
