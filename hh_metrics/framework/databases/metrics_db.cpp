// The databases of a run: the risk inhalation results database opened, the risk metrics database
// created afresh with its fixed tables, the control file copied into it, the connections closed.
#include "metrics_db.h"

#include <mysql++/mysql++.h>

#include <iostream>

#include "connection_reserve.h"
#include "control_table.h"
#include "control_values.h"
#include "database_drop.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "metrics_keys.h"
#include "metrics_state.h"
#include "run_connections.h"
#include "sql_text.h"
#include "table_rights.h"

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

// What the run's statements ask of the risk metrics database: dropping it (and the chains' work
// tables and pondrel_people, which "truncate table" empties under DROP), making it and its tables
// (their indexes inside the create statements), writing, updating and reading their rows, and the
// temporary tables of the annual passes and the hazard chains (whose own rows need no further
// right).
const std::vector<TableRight> kMetricsRights = {
    TableRight::kDrop,   TableRight::kCreate, TableRight::kCreateTemporary,
    TableRight::kInsert, TableRight::kUpdate, TableRight::kSelect,
};

// What the run needs of the server besides its reads, obtained last before the drop of the risk
// metrics database `name`: the rights its statements use there, and every connection it holds at
// once (the program's own `program` among them). Why the run is refused, or an empty text.
std::string server_refusal(const std::string& name,
                           const std::vector<mysqlpp::Connection*>& program) {
  try {
    if (std::string refusal = table_rights_refusal(g_metrics_conn, name, kAnyTable,
                                                   kMetricsRights, "replace " + name);
        !refusal.empty()) {
      return refusal;
    }
  } catch (const mysqlpp::Exception& e) {
    return "The rights of the run's user on " + name + " cannot be checked. " + e.what();
  }
  return open_connection_reserve(g_credentials, kRunReserve, program);
}

}  // namespace

int open_results_db(const std::string& name, TableNames& found) {
  return open_input_database(g_results_conn, g_credentials, name,
                             "Connection to inhalation risk results database succeeded.",
                             "Error opening inhalation risk results database. ",
                             metrics_inputs::kResults.tables, found);
}

int create_metrics_db(const std::string& name, const BeforeReplacing& checks,
                      const std::vector<mysqlpp::Connection*>& program) {
  try {
    connect_to(g_metrics_conn, g_credentials, "");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error connecting to MySQL server process; " << e.what() << std::endl;
    return 1;
  }
  if (name.empty()) {
    std::cerr << kMetricsDbOpenError << "database name not supplied" << std::endl;
    return 1;
  }
  if (int status = checks(g_metrics_conn, name); status != 0) return status;
  if (const std::string refusal = server_refusal(name, program); !refusal.empty()) {
    std::cerr << kMetricsDbOpenError << name << " is not replaced. " << refusal << std::endl;
    return 1;
  }
  const std::string id = quote_identifier(name);
  try {
    mysqlpp::Query query = g_metrics_conn.query();
    if (!dropped_but_for_its_directory(g_metrics_conn, name, "risk metrics database")) {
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
