// The program-wide state of hh_risk: its connections, credentials and switches.
#pragma once

#include <mysql++/mysql++.h>
#include <string>
#include <vector>

#include "db_connect.h"

namespace quav {

// Every connection is made with the wrapper's exceptions on, so a refused connection and a failed
// statement both raise the wrapper's exception.
extern mysqlpp::Connection g_chem_props_conn;
extern mysqlpp::Connection g_cohort_conn;
extern mysqlpp::Connection g_micro_conn;
extern mysqlpp::Connection g_cohort_risk_conn;
extern mysqlpp::Connection g_micro_risk_conn;

extern DbCredentials g_credentials;
extern bool g_overwrite_output;

// Names of every database the control file names (input and results alike), so that a results
// database can never be made over a database that the same run reads or writes.
extern std::vector<std::string> g_named_databases;

extern const char* const g_version;

}  // namespace quav
