// The databases of a run: the risk inhalation results database opened, the risk metrics database
// created afresh with its fixed tables, the control file copied into it, the connections closed.
#include "metrics_db.h"

#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include <algorithm>
#include <iostream>
#include <utility>

#include "connection_facts.h"
#include "control_table.h"
#include "control_values.h"
#include "database_names.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "metrics_keys.h"
#include "metrics_state.h"
#include "per_results_claim.h"
#include "results_database_claim.h"
#include "run_lock.h"
#include "sql_text.h"

namespace quav {

namespace {

// The statements of the fixed tables of the risk metrics database after `times` and `control`, in
// the order they run.
const char* const kMetricsTables[] = {
    "create table chemicals (chemical_num smallint unsigned not null, CAS varchar(20) not null, "
    "ChemName varchar(80), isCancer bool not null default false, isNoncancer bool not null "
    "default false, Woe_id smallint unsigned not null, TargetOrgan_ID smallint unsigned not null, "
    "primary key (chemical_num,TargetOrgan_ID))",
    "create table years (year_num smallint unsigned not null, primary key (year_num))",
    "create table races (RType char(2) not null, RaceID tinyint not null, RaceDesc varchar(20), "
    "ShortDesc char(6), primary key (RType,RaceID))",
    "create table genders (RType char(2) not null, GenderID char(1) not null, primary key "
    "(RType,GenderID))",
    "create table agebins (agebin_num tinyint unsigned not null, max_age tinyint unsigned not "
    "null, "
    "duration tinyint unsigned not null, RType char(2) not null, primary key (RType,agebin_num))",
    "create table riskbins (RType char(2) not null, bin_num tinyint unsigned not null, max_value "
    "float unsigned not null, primary key (RType,bin_num))",
    // The drivers add home sectors naming only `hsect`; the other two start empty.
    "create table sectors (RType char(2) not null default '', hsect int unsigned not null, "
    "sectorName varchar(50) not null default '', primary key (RType, hsect))",
    "create table metrics (metric_num tinyint not null, metric_desc varchar(9) not null, genders "
    "char(4), races text, chemicals text, units varchar(30), description text, primary key "
    "(metric_num))",
    "create table critical_effects (CAS varchar(20) not null, ChemName varchar(80), BenchmarkType "
    "varchar(4) not null, TargetOrgan_ID smallint unsigned not null, Critical_Effect varchar(100), "
    "Benchmark_Src varchar(20), primary key (CAS, BenchmarkType, TargetOrgan_ID))",
};

}  // namespace

void create_metrics_tables(mysqlpp::Connection& conn) {
  create_times_and_control(conn);
  mysqlpp::Query tables = conn.query();
  for (const char* statement : kMetricsTables) exec_statement(tables, statement);
}

namespace {

const char* const kOpenError = "Error opening output risk metrics database: ";

// The keys under which the run reads database names back from a `control` table: from the risk
// metrics database's, the residency percentile database; from the risk results database's, also
// the microenvironmental and Ombrel population databases. Keys of both programs that name a
// database end in "database", so every such key counts too.
const DatabaseKeys kMetricsControlKeys = {{metrics_keys::kEdDatabase}, "database"};
const DatabaseKeys kResultsControlKeys = {
    {metrics_keys::kResultsMicroDatabase, metrics_keys::kPopulationDatabase,
     metrics_keys::kResultsEdDatabase},
    "database"};

// Looks `tables` up in the database `name` into `found`. Returns why the run is refused for them,
// or an empty text. A database that does not exist holds no table under two spellings: the run
// refuses it where it opens it, if it reads it at all (a residency percentile or population
// database is opened only for the metrics that need it).
std::string look_up_tables(mysqlpp::Connection& server, const std::string& name,
                           const std::vector<std::string>& tables, TableNames& found) {
  try {
    found = TableNames(server, tables, name);
    return found.refusal(name);
  } catch (const mysqlpp::BadQuery& e) {
    if (e.errnum() == ER_BAD_DB_ERROR) return "";
    return "The tables of the database " + name + " cannot be listed: " + e.what();
  } catch (const mysqlpp::Exception& e) {
    return "The tables of the database " + name + " cannot be listed: " + e.what();
  }
}

std::vector<ResultsDatabase> named_results_databases(mysqlpp::Connection& server,
                                                     const std::vector<ControlEntry>& entries) {
  std::vector<ResultsDatabase> found;
  for (const ControlEntry& e : entries) {
    if (!key_is(e.key, metrics_inputs::kResults.key)) continue;
    ResultsDatabase db{e.value, {}, ""};
    db.refusal = look_up_tables(server, e.value, metrics_inputs::kResults.tables, db.tables);
    found.push_back(std::move(db));
  }
  return found;
}


// The risk results database the run opens, among `results`: that of the last "micro database"
// line read while the run is switched on, as the entry acts on the lines; one of no name when
// there is none.
ResultsDatabase opened_results_database(const std::vector<ControlEntry>& entries,
                                        const std::vector<ResultsDatabase>& results) {
  bool on = false;
  std::size_t opened = 0;  // lines of "micro database", counted; results holds one for each
  std::size_t line = 0;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, metrics_keys::kInhalation)) on = value_is_true(e.value);
    if (!key_is(e.key, metrics_inputs::kResults.key)) continue;
    ++line;
    if (on) opened = line;
  }
  return opened == 0 ? ResultsDatabase{} : results.at(opened - 1);
}

// Why the run may not drop `name`, or an empty text. The risk results databases that the control
// file names tell, in their own `control` tables, which further databases the run reads (the
// microenvironmental, Ombrel population and residency percentile databases). Keys are compared as
// the server compares them in the `control` table the run reads them from, names as the server
// compares database names. A results database whose `control` table cannot be read refuses every
// name: what it names is unknown. One that does not exist, or has no `control` table, names
// nothing the run could read.
std::string protected_reason(mysqlpp::Connection& server, const std::string& name,
                             const std::vector<ControlEntry>& entries,
                             const std::vector<ResultsDatabase>& results) {
  std::vector<std::string> names;
  std::vector<std::string> reasons;
  std::vector<std::string> keys;
  for (const ControlEntry& e : entries) keys.push_back(e.key);
  const std::vector<bool> named = new_control_keys_among(server, keys, kMetricsControlKeys);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The line that makes the risk metrics database does not protect it from itself.
    if (!named[i] || key_is(entries[i].key, metrics_keys::kRiskMetricsDatabase)) continue;
    names.push_back(entries[i].value);
    reasons.push_back("also named for another database in the control file");
  }
  for (const ResultsDatabase& db : results) {
    std::vector<std::string> values;
    try {
      values = results_control_values(server, db, kResultsControlKeys);
    } catch (const mysqlpp::Exception& error) {
      return "not checked against the databases that the risk results database " + db.name +
             " names, since its control table cannot be read: " + error.what();
    }
    for (std::string& value : values) {
      names.push_back(std::move(value));
      reasons.push_back("named for a database that the risk results database " + db.name + " uses");
    }
  }
  names.push_back(name);
  const std::vector<std::string> folded = server_folded(server, names);
  const std::string& wanted = folded.back();
  if (is_system_schema(wanted)) return "a system database";
  for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
    if (folded[i] == wanted) return reasons[i];
  }
  return "";
}

// An input database of the run by name, with what the run reads there.
struct NamedInput {
  std::string name;
  const InputDatabase* input;
};

// The exposure model of the control file: its last "micro model" line.
const metrics_inputs::FurtherInputs& further_inputs_of(const std::vector<ControlEntry>& entries) {
  bool pondrel = false;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, metrics_keys::kMicroModel)) pondrel = key_is(e.value, "pondrel");
  }
  return pondrel ? metrics_inputs::kPondrelInputs : metrics_inputs::kOmbrelInputs;
}

// Adds to `named` the databases that the control file names for `inputs`, keys compared as the
// server compares them in the `control` table the run reads them back from. Returns why the run is
// refused when they cannot be told, or an empty text.
std::string named_in_control_file(mysqlpp::Connection& server,
                                  const std::vector<ControlEntry>& entries,
                                  const std::vector<const InputDatabase*>& inputs,
                                  std::vector<NamedInput>& named) {
  std::vector<std::string> keys;
  for (const ControlEntry& e : entries) keys.push_back(e.key);
  for (const InputDatabase* input : inputs) {
    std::vector<bool> among;
    try {
      among = new_control_keys_among(server, keys, {{input->key}, ""});
    } catch (const mysqlpp::Exception& e) {
      return std::string("The lines of the control file cannot be compared with \"") + input->key +
             "\": " + e.what();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (among[i]) named.push_back({entries[i].value, input});
    }
  }
  return "";
}

// Adds to `named` the databases that the risk results databases name for `inputs` in their own
// `control` tables. Returns why the run is refused when one cannot be read, or an empty text.
std::string named_in_results_control(mysqlpp::Connection& server,
                                     const std::vector<ResultsDatabase>& results,
                                     const std::vector<const InputDatabase*>& inputs,
                                     std::vector<NamedInput>& named) {
  for (const ResultsDatabase& db : results) {
    for (const InputDatabase* input : inputs) {
      try {
        for (std::string& name : results_control_values(server, db, {{input->key}, ""})) {
          named.push_back({std::move(name), input});
        }
      } catch (const mysqlpp::Exception& e) {
        return "The control table of the risk results database " + db.name +
               " cannot be read: " + e.what();
      }
    }
  }
  return "";
}

// Why the run may not replace the risk metrics database for the sake of its inputs: a database the
// run reads that holds one of the tables it reads there under two spellings, which the run would
// refuse only later, when it opens that database, or one that cannot be checked for them (what
// cannot be read is refused). The databases are those of metrics_inputs: the risk results
// databases of the control file, and the further ones the control file and they name, which are
// added to `further` as they are looked up.
std::string ambiguous_inputs(mysqlpp::Connection& server, const std::vector<ControlEntry>& entries,
                             const std::vector<ResultsDatabase>& results,
                             std::vector<LookedUpInput>& further) {
  for (const ResultsDatabase& db : results) {
    if (!db.refusal.empty()) return db.refusal;
  }
  const metrics_inputs::FurtherInputs& inputs = further_inputs_of(entries);
  std::vector<NamedInput> named;
  std::string reason = named_in_control_file(server, entries, inputs.in_control_file, named);
  if (reason.empty()) {
    reason = named_in_results_control(server, results, inputs.in_results_control, named);
  }
  if (!reason.empty()) return reason;
  for (const NamedInput& n : named) {
    // An empty name is refused, or opens nothing, where the run reads it.
    if (n.name.empty()) continue;
    LookedUpInput& found = further.emplace_back(LookedUpInput{n.name, n.input, {}});
    reason = look_up_tables(server, n.name, n.input->tables, found.tables);
    if (!reason.empty()) return reason;
  }
  return "";
}

// Drops the database `name` when it exists. A database whose directory on the server's host holds
// a file the server did not make (an export written there by name, say) loses its tables, and
// then the server cannot remove the directory: the database stays, empty, as a new one would be
// made (its character set the server's default), and the run goes on in it after a warning.
// Returns whether that happened; raises the wrapper's exception for any other failure, or when
// tables are left.
bool dropped_but_for_its_directory(mysqlpp::Connection& conn, const std::string& name) {
  mysqlpp::Query query = conn.query();
  try {
    exec_statement(query, "drop database if exists " + quote_identifier(name));
    return false;
  } catch (const mysqlpp::BadQuery& e) {
    if (e.errnum() != ER_DB_DROP_RMDIR ||
        count_of(conn, "select count(*) from information_schema.tables where table_schema = " +
                           sql_quote(conn, name)) != 0) {
      throw;
    }
    std::cerr << "Warning: the risk metrics database " << name
              << " was emptied, but its directory on the database server's host holds files the "
                 "server did not make, such as an export written there by an earlier run ("
              << e.what()
              << "). The run makes its tables in the emptied database; remove those files to let "
                 "the server drop it."
              << std::endl;
    return true;
  }
}

}  // namespace

const TableNames* CheckedInputs::tables_of(const InputDatabase& input,
                                           const std::string& name) const {
  for (const LookedUpInput& found : further) {
    if (found.input == &input && found.name == name) return &found.tables;
  }
  return nullptr;
}

std::vector<std::string> results_control_values(mysqlpp::Connection& server,
                                                const ResultsDatabase& db,
                                                const DatabaseKeys& keys) {
  mysqlpp::StoreQueryResult rows;
  try {
    mysqlpp::Query query = server.query();
    rows = store_statement(query, "select control_value from " + quote_identifier(db.name) + "." +
                                      db.tables("control") + " where " +
                                      database_key_condition(server, "control_info", keys));
  } catch (const mysqlpp::BadQuery& error) {
    if (error.errnum() == ER_BAD_DB_ERROR || error.errnum() == ER_NO_SUCH_TABLE) return {};
    throw;
  }
  std::vector<std::string> values;
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    if (!rows[i][0].is_null()) values.emplace_back(rows[i][0].data(), rows[i][0].length());
  }
  return values;
}

int open_results_db(const std::string& name, TableNames& found) {
  return open_input_database(g_results_conn, g_credentials, name,
                             "Connection to inhalation risk results database succeeded.",
                             "Error opening inhalation risk results database. ",
                             metrics_inputs::kResults.tables, found);
}

int create_metrics_db(const std::string& name, const std::vector<ControlEntry>& entries,
                      const BeforeReplacing& before_replacing) {
  try {
    connect_to(g_metrics_conn, g_credentials, "");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error connecting to MySQL server process; " << e.what() << std::endl;
    return 1;
  }
  if (name.empty()) {
    std::cerr << kOpenError << "database name not supplied" << std::endl;
    return 1;
  }
  CheckedInputs checked;
  try {
    const std::vector<ResultsDatabase> results = named_results_databases(g_metrics_conn, entries);
    checked.opened = opened_results_database(entries, results);
    if (const std::string reason = protected_reason(g_metrics_conn, name, entries, results);
        !reason.empty()) {
      std::cerr << kOpenError << name << " is " << reason << "; it is not replaced." << std::endl;
      return 1;
    }
    // The risk results database is the run's to read from now until the run ends.
    if (const std::string reason = claim_results_database(g_metrics_conn, checked.opened.name);
        !reason.empty()) {
      std::cerr << kOpenError << name << " is not replaced. " << reason << std::endl;
      return 1;
    }
    // Held until the run ends: a second run would drop the tables this one writes, and a run that
    // reads this database as its risk results would meet it half made.
    if (const TableClaim claim = claim_database_to_rebuild(g_metrics_conn, name);
        claim.state != TableClaimState::kHeld) {
      std::cerr << kOpenError << name;
      if (claim.state == TableClaimState::kRead) {
        std::cerr << " is being read by another run (server connection " << claim.other
                  << "); it is not replaced." << std::endl;
      } else {
        std::cerr << " is in use by another run; it is not replaced." << std::endl;
      }
      return 1;
    }
    if (const std::string reason = ambiguous_inputs(g_metrics_conn, entries, results, checked.further);
        !reason.empty()) {
      std::cerr << kOpenError << name << " is not replaced. " << reason << std::endl;
      return 1;
    }
    // Every line must go into `control` (which a run that ends switched on loads), and
    // per_results be the run's to read, before the drop.
    const auto last_switch = std::find_if(entries.rbegin(), entries.rend(), [](const auto& e) {
      return key_is(e.key, metrics_keys::kInhalation);
    });
    std::string reason =
        last_switch != entries.rend() && value_is_true(last_switch->value)
            ? control_lines_refused(g_metrics_conn, entries, created_control_table())
            : "";
    if (reason.empty()) reason = claim_per_results(g_metrics_conn, entries, checked.opened);
    if (!reason.empty()) {
      std::cerr << kOpenError << name << " is not replaced. " << reason << std::endl;
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << kOpenError << e.what() << std::endl;
    return 1;
  }
  if (before_replacing) {
    if (int status = before_replacing(g_metrics_conn, checked); status != 0) return status;
  }
  const std::string id = quote_identifier(name);
  try {
    mysqlpp::Query query = g_metrics_conn.query();
    if (!dropped_but_for_its_directory(g_metrics_conn, name)) {
      exec_statement(query, "create database " + id);
    }
    // The session stays, and with it the lock on the name.
    g_metrics_conn.select_db(name);
    create_metrics_tables(g_metrics_conn);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating risk metrics database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int load_control_file(const std::string& path, const std::vector<ControlEntry>& entries,
                      bool inhalation) {
  if (!inhalation) return 0;
  try {
    insert_control_row(g_metrics_conn, "Control File", control_file_row_path(path));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Inserting control file name into risk metrics database failed. " << e.what()
              << std::endl;
    return 1;
  }
  for (const ControlEntry& entry : entries) {
    if (entry.key == metrics_keys::kSimDescFile) {
      try {
        insert_control_row(g_metrics_conn, entry.key, control_row_value(entry));
      } catch (const mysqlpp::Exception&) {
        std::cerr << "Error saving sim desc file to control file; " << std::endl;
      }
      continue;
    }
    try {
      insert_control_row(g_metrics_conn, entry.key, entry.value);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Loading control file into risk metrics database failed. " << e.what()
                << std::endl;
      return 1;
    }
  }
  return 0;
}

int close_databases(bool inhalation) {
  g_chem_props_conn.disconnect();
  if (inhalation) {
    g_results_conn.disconnect();
    g_metrics_conn.disconnect();
  }
  return 0;
}

}  // namespace quav
