// Opening the input databases of hh_risk and creating its two results databases.
#include "results_dbs.h"

#include <algorithm>
#include <iostream>
#include <mysql++/mysql++.h>
#include <mysqld_error.h>
#include <strings.h>

#include "control_table.h"
#include "copied_text.h"
#include "database_drop.h"
#include "database_names.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "output_rights.h"
#include "program_state.h"
#include "risk_keys.h"
#include "run_lock.h"
#include "sql_text.h"
#include "table_names.h"
#include "table_rights.h"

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
    "create table Races (RaceID tinyint not null, RaceDesc varchar(20), ShortDesc varchar(6) not "
    "null, primary key (RaceID))",
    "create table OutputUnits (Output varchar(15) not null, Units varchar(30) not null, primary key "
    "(Output))",
};

struct ResultsDb {
  mysqlpp::Connection& conn;
  const char* open_error;    // "Error opening output risk ... database: "
  const char* create_error;  // "Error creating risk ... database. "
  const char* what;          // "risk ... database"
};

// Keys of hh_risk and hh_metrics that name a database end so; a line under any such key in the
// control file names a database that the run may not replace, the keys hh_risk only carries for
// hh_metrics ("ombrel pop database") included.
const char* const kDatabaseKeySuffix = "database";

// Why `name` may not be made a results database, or an empty text when it may: a database of the
// server itself, or one that the control file also names for another database (the other results
// database, or any database named under a key ending in "database", which the `control` tables
// will hold: the inputs, the residency period database under "ED database", the databases of
// hh_metrics), compared as the server compares database names and `control` keys. The switch
// "overwrite output database" names none.
std::string refusal_reason(mysqlpp::Connection& conn, const std::string& name) {
  std::vector<std::string> names = g_named_databases;
  const ControlLineComparison keys =
      compare_control_lines(conn, g_copied_lines, created_control_table(),
                            {risk_keys::kOverwriteOutput}, kDatabaseKeySuffix);
  for (std::size_t i = 0; i < g_copied_lines.size(); ++i) {
    if (keys.ends_in_suffix[i] && !keys.name_of[i]) names.push_back(g_copied_lines[i].value);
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

// Whether the server takes `name` for a database it holds, as "create database" would take it (on
// a server that ignores letter case, a name that differs from a listed one only in case).
bool server_holds_database(mysqlpp::Connection& conn, const std::string& name) {
  try {
    store_statement(conn, "show create database " + quote_identifier(name));
  } catch (const mysqlpp::BadQuery& e) {
    if (e.errnum() == ER_BAD_DB_ERROR) return false;
    throw;
  }
  return true;
}

// The checks and the run lock of results database `name`, made before any results database is
// replaced: a refusal leaves every one of them as it was.
int claim_results_db(const ResultsDb& db, const std::string& name) {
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
    // Held until the run ends: a second run would drop the tables this one writes, and an
    // hh_metrics run reading the database holds a reader's claim on it.
    const TableClaim claim = claim_database_to_rebuild(db.conn, name);
    if (claim.state == TableClaimState::kRead) {
      std::cerr << db.open_error << name << " is claimed for reading by server connection "
                << claim.other << " (as an hh_metrics run claims it); it is not replaced."
                << std::endl;
      return 1;
    }
    if (claim.state != TableClaimState::kHeld) {
      std::cerr << db.open_error << name << " is in use by another run; it is not replaced."
                << std::endl;
      return 1;
    }
    // Without overwrite the creation refuses a name that the server holds, also one that differs
    // only in letter case from the listed one: refused here, before any database is made.
    if (!g_overwrite_output &&
        (database_exists(db.conn, name) || server_holds_database(db.conn, name))) {
      std::cerr << "Database Already exists!!!" << std::endl;
      return 1;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << db.open_error << e.what() << std::endl;
    return 1;
  }
  return 0;
}

template <std::size_t N>
int create_results_db(const ResultsDb& db, const std::string& name, bool overwrite,
                      const char* const (&tables)[N]) {
  const std::string id = quote_identifier(name);
  try {
    mysqlpp::Query query = db.conn.query();
    // A database that a file the server did not make keeps from being dropped is made anew in
    // place, emptied, rather than failing this run and every later one.
    const bool emptied = overwrite && dropped_but_for_its_directory(db.conn, name, db.what);
    try {
      if (!emptied) exec_statement(query, "create database " + id);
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

// The rights of results_db_rights, asked on a name no grant names: those on every table of the
// database, which the run makes anew.
int check_results_rights(const ResultsDb& db, const std::string& name, bool overwrite) {
  try {
    const std::string refusal = table_rights_refusal(db.conn, name, kAnyTable,
                                                     results_db_rights(overwrite), "make " + name);
    if (refusal.empty()) return 0;
    std::cerr << db.create_error << refusal << std::endl;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << db.create_error << "The rights of the run's user on " << name
              << " cannot be checked. " << e.what() << std::endl;
  }
  return 1;
}

const ResultsDb kCohortRiskDb = {g_cohort_risk_conn,
                                 "Error opening output risk ingestion database: ",
                                 "Error creating risk ingestion database. ",
                                 "risk ingestion database"};
const ResultsDb kMicroRiskDb = {g_micro_risk_conn,
                                "Error opening output risk inhalation database: ",
                                "Error creating risk inhalation database. ",
                                "risk inhalation database"};

}  // namespace

int open_cohort_db(const std::string& name) {
  return open_input_database(g_cohort_conn, g_credentials, name,
                             "Connection to input ingestion database succeeded.",
                             "Error opening ingestion database. ", input_tables::kIngestion.tables,
                             g_input_tables.ingestion);
}

int open_micro_db(const std::string& name) {
  if (open_input_database(g_micro_conn, g_credentials, name,
                          "Connection to input inhalation database succeeded.",
                          "Error opening inhalation database. ", input_tables::kInhalation.tables,
                          g_input_tables.inhalation) != 0) {
    return 1;
  }
  std::string units;
  try {
    mysqlpp::Query query = g_micro_conn.query();
    mysqlpp::StoreQueryResult result =
        store_statement(query, "select " + select_list(input_tables::kOutputUnits) + " from " +
                                   g_input_tables.inhalation("OutputUnits") +
                                   " where Output = 'AvgExp'");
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

int open_residency_period_db(const DbCredentials& credentials, const std::string& name,
                             mysqlpp::Connection& conn, TableNames& tables) {
  const char* const error = "Error connecting to residency period database. ";
  if (name.empty()) {
    std::cerr << "ED database not specified in control file. The value is empty." << std::endl;
    return 1;
  }
  std::string ambiguous;
  try {
    connect_to(conn, credentials, name);
    tables = TableNames(conn, input_tables::kResidencyPeriods.tables);
    ambiguous = tables.ambiguous();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << error << e.what() << std::endl;
    return 1;
  }
  if (ambiguous.empty()) return 0;
  std::cerr << error << ambiguous_tables_reason(name, ambiguous) << std::endl;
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

int claim_cohort_risk_db(const std::string& name) { return claim_results_db(kCohortRiskDb, name); }

int claim_micro_risk_db(const std::string& name) { return claim_results_db(kMicroRiskDb, name); }

int claim_per_results(const std::optional<std::string>& model, const std::string& input,
                      bool& rebuilt) {
  rebuilt = false;
  const std::string table = "Error opening inhalation database. The per_results table of " + input;
  try {
    // The value as the run reads it, exactly.
    if (model != "ombrel") return 0;
    require_connected(g_micro_risk_conn);
    const TableClaim claim = claim_table_to_rebuild(g_micro_risk_conn, input, "per_results");
    if (claim.state == TableClaimState::kHeld) {
      rebuilt = true;
      return 0;
    }
    // What is known of the session in the way is the claim it holds, which any client could
    // take: named with the program that takes such a claim, not as that program's run.
    std::cerr << table;
    if (claim.other == 0) {
      std::cerr << " is in use by another session";
    } else if (claim.state == TableClaimState::kRead) {
      std::cerr << " is claimed for reading by server connection " << claim.other
                << " (as an hh_metrics run claims it)";
    } else {
      std::cerr << " is claimed by server connection " << claim.other
                << " (as a run that rebuilds it claims it)";
    }
    std::cerr << "; it is not replaced." << std::endl;
    return 1;
  } catch (const std::exception& e) {
    std::cerr << table << " cannot be claimed for the run. " << e.what() << std::endl;
  }
  return 1;
}

int check_cohort_risk_rights(const std::string& name, bool overwrite) {
  return check_results_rights(kCohortRiskDb, name, overwrite);
}

int check_micro_risk_rights(const std::string& name, bool overwrite) {
  return check_results_rights(kMicroRiskDb, name, overwrite);
}

int check_per_results_rights(const std::string& input) {
  const char* const error = "Error creating per_results table in input database. ";
  try {
    // Asked on a name no grant names: the rights on every table of the database. A right granted
    // on per_results alone is not counted, and the run is refused rather than drop a table it
    // might not make again.
    const std::string refusal = table_rights_refusal(
        g_micro_risk_conn, input, kAnyTable, per_results_rights(),
        "rebuild the per_results table of " + input);
    if (refusal.empty()) return 0;
    std::cerr << error << refusal << std::endl;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << error << "The rights of the run's user on " << input << " cannot be checked. "
              << e.what() << std::endl;
  }
  return 1;
}

int compare_control_file(mysqlpp::Connection& conn, const std::vector<ControlEntry>& lines,
                         const std::string& path, bool inhalation,
                         const std::vector<std::string>& names, ControlLineComparison& compared) {
  ControlTableShape shape = created_control_table(path);
  if (inhalation) shape.own_rows.push_back({"model name", "", 0});
  try {
    compared = compare_control_lines(conn, lines, shape, names);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ERROR! The control file's lines cannot be checked against the control table. "
              << e.what() << std::endl;
  }
  return 1;
}

int drop_results_tables(mysqlpp::Connection& conn, const std::vector<std::string>& names,
                        const std::string& per_results_db) {
  // per_results first, so that a statement named by its start still names it.
  std::string tables =
      per_results_db.empty() ? "" : quote_identifier(per_results_db) + ".`per_results`";
  try {
    mysqlpp::Query query = conn.query();
    for (const std::string& name : names) {
      const std::string id = quote_identifier(name);
      mysqlpp::StoreQueryResult listed;
      try {
        listed = store_statement(query, "show full tables from " + id);
      } catch (const mysqlpp::BadQuery& e) {
        if (e.errnum() == ER_BAD_DB_ERROR) continue;
        throw;
      }
      for (const mysqlpp::Row& row : listed) {
        // A view holds no rows; the drop of its database removes it.
        if (std::string(row[1].data(), row[1].length()) == "VIEW") continue;
        tables += (tables.empty() ? "" : ", ") + id + "." +
                  quote_identifier(std::string(row[0].data(), row[0].length()));
      }
    }
    if (!tables.empty()) exec_statement(query, "drop table if exists " + tables);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error replacing the results databases"
              << (per_results_db.empty() ? "" : " and the per_results table of " + per_results_db)
              << "; none of them was dropped. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int create_cohort_risk_db(const std::string& name, bool overwrite) {
  return create_results_db(kCohortRiskDb, name, overwrite, kCohortRiskTables);
}

int create_micro_risk_db(const std::string& name, bool overwrite) {
  return create_results_db(kMicroRiskDb, name, overwrite, kMicroRiskTables);
}

void widen_chemicals(mysqlpp::Connection& results, mysqlpp::Connection& input,
                     const std::string& cas_table, mysqlpp::Connection& props,
                     const std::string& benchmark_table) {
  widen_for_copy(results, input, {"chemicals", "CAS", cas_table, "CAS"});
  if (props.connected()) {
    widen_for_copy(results, props, {"chemicals", "ChemName", benchmark_table, "ChemName"});
  }
}

}  // namespace quav
