// The program-wide state of hh_risk: its connections, credentials and switches.
#pragma once

#include <mysql++/mysql++.h>
#include <string>
#include <vector>

#include "control_file.h"
#include "db_connect.h"
#include "input_tables.h"

namespace quav {

// Every connection is made with the wrapper's exceptions on, so a refused connection and a failed
// statement both raise the wrapper's exception.
extern mysqlpp::Connection g_chem_props_conn;
extern mysqlpp::Connection g_cohort_conn;
extern mysqlpp::Connection g_micro_conn;
extern mysqlpp::Connection g_cohort_risk_conn;
extern mysqlpp::Connection g_micro_risk_conn;
// The input tables of the three input connections, looked up as each was opened.
extern InputTableNames g_input_tables;

extern DbCredentials g_credentials;
extern bool g_overwrite_output;

// Names of the databases that the control file's lines name for the runs they act in (input and
// results alike), so that a results database can never be made over a database that the same run
// reads or writes.
extern std::vector<std::string> g_named_databases;

// The lines that go into the `control` tables (none when no run ends switched on). A results
// database is never made over a database that one of them names under a key ending in "database"
// either, keys compared as the server compares them there (the residency period database under
// "ED database", hh_metrics' "ombrel pop database").
extern std::vector<ControlEntry> g_copied_lines;

extern const char* const g_version;

}  // namespace quav
