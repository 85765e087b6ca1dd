// The databases of a run: the risk inhalation results database opened, the risk metrics database
// created afresh with its fixed tables, the control file copied into it, the connections closed.
#include "metrics_db.h"

#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include <algorithm>
#include <iostream>

#include "control_table.h"
#include "control_values.h"
#include "database_names.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "metrics_keys.h"
#include "metrics_state.h"
#include "per_results_claim.h"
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

// Why the run may not drop `name`, or an empty text. The risk results databases that the control
// file names tell, in their own `control` tables, which further databases the run reads (the
// microenvironmental, Ombrel population and residency percentile databases). Keys are compared as
// the server compares them in the `control` table the run reads them from, names as the server
// compares database names. A results database whose `control` table cannot be read refuses every
// name: what it names is unknown. One that does not exist, or has no `control` table, names
// nothing the run could read.
std::string protected_reason(mysqlpp::Connection& server, const std::string& name,
                             const std::vector<ControlEntry>& entries) {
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
  for (const ControlEntry& e : entries) {
    if (!key_is(e.key, metrics_keys::kMicroDatabase)) continue;
    mysqlpp::Query query = server.query();
    mysqlpp::StoreQueryResult rows;
    try {
      rows = store_statement(query, "select control_value from " + quote_identifier(e.value) +
                                        ".control where " +
                                        database_key_condition(server, "control_info",
                                                               kResultsControlKeys));
    } catch (const mysqlpp::BadQuery& error) {
      if (error.errnum() == ER_BAD_DB_ERROR || error.errnum() == ER_NO_SUCH_TABLE) continue;
      return "not checked against the databases that the risk results database " + e.value +
             " names, since its control table cannot be read: " + error.what();
    }
    for (std::size_t i = 0; i < rows.num_rows(); ++i) {
      if (rows[i][0].is_null()) continue;
      names.emplace_back(rows[i][0].data(), rows[i][0].length());
      reasons.push_back("named for a database that the risk results database " + e.value +
                        " uses");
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

// An input database of the run with the tables the run reads there.
struct InputDatabase {
  std::string name;
  const std::vector<std::string>* tables;
};

// Why the run may not replace the risk metrics database for the sake of its inputs: a database the
// run reads that holds one of the tables it reads there under two spellings, which the run would
// refuse only later, when it opens that database. The databases are those of the control file
// (the risk results, chemical properties and residency percentile databases) and those the risk
// results database names in its `control` table (the microenvironmental database of a Pondrel
// run, the Ombrel population and residency percentile databases). One that cannot be read here is
// passed over: the step that opens it refuses it with its own message.
std::string ambiguous_inputs(mysqlpp::Connection& server,
                             const std::vector<ControlEntry>& entries) {
  bool pondrel = false;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, metrics_keys::kMicroModel)) pondrel = key_is(e.value, "pondrel");
  }
  std::vector<InputDatabase> inputs;
  for (const ControlEntry& e : entries) {
    if (key_is(e.key, metrics_keys::kChemicalProperties)) {
      inputs.push_back({e.value, &metrics_inputs::kChemicalProperties});
    } else if (key_is(e.key, metrics_keys::kEdDatabase)) {
      inputs.push_back({e.value, &metrics_inputs::kResidency});
    } else if (key_is(e.key, metrics_keys::kMicroDatabase)) {
      inputs.push_back({e.value, &metrics_inputs::kSelections});
      // Keys of the results database's `control` table, with the tables read in what they name.
      const std::pair<const char*, const std::vector<std::string>*> named[] = {
          {metrics_keys::kResultsMicroDatabase,
           pondrel ? &metrics_inputs::kPondrelExposure : nullptr},
          {metrics_keys::kPopulationDatabase, &metrics_inputs::kPopulation},
          {metrics_keys::kResultsEdDatabase, &metrics_inputs::kResidency}};
      for (const auto& [key, tables] : named) {
        if (tables == nullptr) continue;
        try {
          mysqlpp::Query query = server.query();
          const mysqlpp::StoreQueryResult rows = store_statement(
              query, "select control_value from " + quote_identifier(e.value) + ".control where " +
                         database_key_condition(server, "control_info", {{key}, ""}));
          for (const mysqlpp::Row& row : rows) {
            if (!row[0].is_null()) {
              inputs.push_back({std::string(row[0].data(), row[0].length()), tables});
            }
          }
        } catch (const mysqlpp::Exception&) {
          // No such database or control table yet: nothing it names is read.
        }
      }
    }
  }
  for (const InputDatabase& input : inputs) {
    try {
      const std::string ambiguous = TableNames(server, *input.tables, input.name).ambiguous();
      if (!ambiguous.empty()) return ambiguous_tables_reason(input.name, ambiguous);
    } catch (const mysqlpp::Exception&) {
      // Refused by the step that opens it.
    }
  }
  return "";
}

}  // namespace

int open_results_db(const std::string& name) {
  return open_input_database(g_results_conn, g_credentials, name,
                             "Connection to inhalation risk results database succeeded.",
                             "Error opening inhalation risk results database. ",
                             metrics_inputs::kSelections);
}

int create_metrics_db(const std::string& name, const std::vector<ControlEntry>& entries,
                      const std::function<int(mysqlpp::Connection&)>& before_replacing) {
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
  try {
    if (const std::string reason = protected_reason(g_metrics_conn, name, entries);
        !reason.empty()) {
      std::cerr << kOpenError << name << " is " << reason << "; it is not replaced." << std::endl;
      return 1;
    }
    // Held until the run ends: a second run would drop the tables this one writes.
    if (!claim_output_database(g_metrics_conn, name)) {
      std::cerr << kOpenError << name << " is in use by another run; it is not replaced."
                << std::endl;
      return 1;
    }
    if (const std::string reason = ambiguous_inputs(g_metrics_conn, entries); !reason.empty()) {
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
    if (reason.empty()) reason = claim_per_results(g_metrics_conn, entries);
    if (!reason.empty()) {
      std::cerr << kOpenError << name << " is not replaced. " << reason << std::endl;
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << kOpenError << e.what() << std::endl;
    return 1;
  }
  if (before_replacing) {
    if (int status = before_replacing(g_metrics_conn); status != 0) return status;
  }
  const std::string id = quote_identifier(name);
  try {
    mysqlpp::Query query = g_metrics_conn.query();
    exec_statement(query, "drop database if exists " + id);
    exec_statement(query, "create database " + id);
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
