// Opening the input databases of hh_risk and creating its two results databases.
#include "results_dbs.h"

#include <algorithm>
#include <iostream>
#include <mysql++/mysql++.h>
#include <strings.h>

#include "control_table.h"
#include "copied_text.h"
#include "database_names.h"
#include "lock_wait.h"
#include "program_state.h"
#include "risk_keys.h"
#include "run_lock.h"
#include "sql_text.h"

namespace quav {

namespace {

// The server's error number for "create database" on a name it already holds.
constexpr int kErrDbCreateExists = 1007;

const char* const kCohortRiskTables[] = {
    "create table cancer_risk (recnum int not null auto_increment, MC_iteration int unsigned not "
    "null, cohort_num tinyint unsigned not null, year_num tinyint unsigned not null, VE_num "
    "mediumint unsigned not null, pathway_num tinyint unsigned not null, chemical_num smallint "
    "unsigned not null, risk_value float not null, primary key (recnum))",
    "create table noncancer_risk (recnum int not null auto_increment, MC_iteration int unsigned not "
    "null, cohort_num tinyint unsigned not null, year_num tinyint unsigned not null, VE_num "
    "mediumint unsigned not null, pathway_num tinyint unsigned not null, chemical_num smallint "
    "unsigned not null, risk_value float not null, primary key (recnum))",
    "create table chemicals (chemical_num smallint unsigned not null, CAS varchar(20) not null, "
    "ChemName varchar(80), primary key (chemical_num))",
    "create table cohort (cohort_num tinyint unsigned not null, cohort_age tinyint unsigned, "
    "cohort_desc varchar(190), cohort_type char(2), ED_type varchar(5), primary key (cohort_num))",
    "create table pathway (path_num tinyint unsigned not null, path_desc varchar(60), primary key "
    "(path_num))",
    "create table cohortpath (cohort_num tinyint unsigned not null, path_num tinyint unsigned not "
    "null, primary key (cohort_num, path_num))",
    "create table MonteCarlo (MC_iteration int unsigned not null, ED_tag int unsigned, "
    "HE_ing_real_tag int unsigned, cudral_run_num bigint unsigned, primary key (MC_iteration))",
    "create table MOE (recnum int not null auto_increment, MC_iteration int unsigned not null, "
    "cohort_num tinyint unsigned not null, year_num tinyint unsigned not null, VE_num mediumint "
    "unsigned not null, chemical_num smallint unsigned not null, BM_MOE float not null, primary "
    "key (recnum))",
};

const char* const kMicroRiskTables[] = {
    "create table chemicals (chemical_num smallint unsigned not null, CAS varchar(20) not null, "
    "ChemName varchar(80), primary key (chemical_num))",
    "create table races (RaceID tinyint not null, RaceDesc varchar(20), ShortDesc varchar(6) not "
    "null, primary key (RaceID))",
    "create table OutputUnits (Output varchar(15) not null, Units varchar(30) not null, primary key "
    "(Output))",
};

struct ResultsDb {
  mysqlpp::Connection& conn;
  const char* open_error;    // "Error opening output risk ... database: "
  const char* create_error;  // "Error creating risk ... database. "
};

// Why `name` may not be made a results database, or an empty text when it may: a database of the
// server itself, or one that the control file also names for another database (one the run reads,
// the other results database, or the residency period database found under "ED database" in
// `control`), compared as the server compares database names and `control` keys.
std::string refusal_reason(mysqlpp::Connection& conn, const std::string& name) {
  std::vector<std::string> names = g_named_databases;
  std::vector<std::string> keys;
  for (const ControlEntry& line : g_copied_lines) keys.push_back(line.key);
  const std::vector<bool> residency =
      new_control_keys_among(conn, keys, {{risk_keys::kEdDatabase}, ""});
  for (std::size_t i = 0; i < residency.size(); ++i) {
    if (residency[i]) names.push_back(g_copied_lines[i].value);
  }
  names.push_back(name);
  const std::vector<std::string> folded = server_folded(conn, names);
  const std::string& wanted = folded.back();
  if (is_system_schema(wanted)) return " is a system database of the server";
  // The file's own line for `name` is among the named databases, so a second match is another key.
  if (std::count(folded.begin(), folded.end() - 1, wanted) > 1) {
    return " is also named for another database in the control file";
  }
  return "";
}

template <std::size_t N>
int create_results_db(const ResultsDb& db, const std::string& name, const char* const (&tables)[N]) {
  try {
    connect_to(db.conn, g_credentials, "");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error connecting to MySQL server process. " << e.what() << std::endl;
    return 1;
  }
  if (name.empty()) {
    std::cerr << db.open_error << "database name not supplied" << std::endl;
    return 1;
  }
  try {
    const std::string reason = refusal_reason(db.conn, name);
    if (!reason.empty()) {
      std::cerr << db.open_error << name << reason << std::endl;
      return 1;
    }
    // Held until the run ends: a second run would drop the tables this one writes.
    if (!claim_output_database(db.conn, name)) {
      std::cerr << db.open_error << name << " is in use by another run; it is not replaced."
                << std::endl;
      return 1;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << db.open_error << e.what() << std::endl;
    return 1;
  }
  if (!g_overwrite_output && database_exists(db.conn, name)) {
    std::cerr << "Database Already exists!!!" << std::endl;
    return 1;
  }
  const std::string id = quote_identifier(name);
  try {
    mysqlpp::Query query = db.conn.query();
    // Without overwrite nothing is dropped: the create itself refuses a name the server holds,
    // also one that differs only in letter case from the listed one.
    if (g_overwrite_output) exec_statement(query, "drop database if exists " + id);
    try {
      exec_statement(query, "create database " + id);
    } catch (const mysqlpp::BadQuery& e) {
      if (e.errnum() == kErrDbCreateExists) {
        std::cerr << "Database Already exists!!!" << std::endl;
        return 1;
      }
      throw;
    }
    // The session stays, and with it the lock on the name.
    db.conn.select_db(name);
    create_times_and_control(db.conn);
    mysqlpp::Query tables_query = db.conn.query();
    for (const char* statement : tables) exec_statement(tables_query, statement);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << db.create_error << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace

int open_cohort_db(const std::string& name) {
  return open_input_database(g_cohort_conn, g_credentials, name,
                             "Connection to input ingestion database succeeded.",
                             "Error opening ingestion database. ");
}

int open_micro_db(const std::string& name) {
  if (open_input_database(g_micro_conn, g_credentials, name,
                          "Connection to input inhalation database succeeded.",
                          "Error opening inhalation database. ") != 0) {
    return 1;
  }
  std::string units;
  try {
    mysqlpp::Query query = g_micro_conn.query();
    mysqlpp::StoreQueryResult result =
        store_statement(query, "select units from outputunits where output = 'AvgExp'");
    if (!result || result.num_rows() != 1) {
      std::cerr << "AvgExp units not found in OutputUnits table. Module failed." << std::endl;
      return 1;
    }
    const mysqlpp::String& field = result[0][0];
    units = field.is_null() ? "NULL" : std::string(field.data(), field.length());
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "AvgExp units not found in OutputUnits table. Module failed." << e.what()
              << std::endl;
    return 1;
  }
  if (strcasecmp(units.c_str(), "ug/m3") == 0 && units.size() == 5) return 0;
  std::cerr << "Incorrect units for AvgExp value. Units are specified as " << units
            << " but need to be ug/m3. Module failed." << std::endl;
  return 1;
}

bool database_exists(mysqlpp::Connection& conn, const std::string& name) {
  try {
    if (!conn.connected()) connect_to(conn, g_credentials, "");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error connecting to MySQL server process; " << e.what() << std::endl;
    return false;
  }
  mysqlpp::StoreQueryResult result;
  try {
    mysqlpp::Query query = conn.query();
    result = query.store(" show databases ");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error executing query " << e.what() << std::endl;
    return true;
  }
  for (std::size_t i = 0; i < result.num_rows(); ++i) {
    const mysqlpp::String& listed = result[i][0];
    if (std::string(listed.data(), listed.length()) == name) return true;
  }
  return false;
}

int create_cohort_risk_db(const std::string& name) {
  return create_results_db({g_cohort_risk_conn, "Error opening output risk ingestion database: ",
                            "Error creating risk ingestion database. "},
                           name, kCohortRiskTables);
}

int create_micro_risk_db(const std::string& name) {
  return create_results_db({g_micro_risk_conn, "Error opening output risk inhalation database: ",
                            "Error creating risk inhalation database. "},
                           name, kMicroRiskTables);
}

void widen_chemicals(mysqlpp::Connection& results, mysqlpp::Connection& input,
                     const char* cas_table, mysqlpp::Connection& props) {
  widen_for_copy(results, input, {"chemicals", "CAS", cas_table, "CAS"});
  if (props.connected()) {
    widen_for_copy(results, props, {"chemicals", "ChemName", "HHBenchmark", "ChemName"});
  }
}

}  // namespace quav
