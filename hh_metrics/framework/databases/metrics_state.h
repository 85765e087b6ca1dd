// The program-wide state of hh_metrics: its three connections, the credentials and the version.
#pragma once

#include <mysql++/mysql++.h>

#include "db_connect.h"

namespace quav {

// Every connection is made with the wrapper's exceptions on, so a refused connection and a failed
// statement both raise the wrapper's exception.
extern mysqlpp::Connection g_chem_props_conn;  // "chemical properties database"
extern mysqlpp::Connection g_results_conn;     // "micro database": the risk inhalation results
extern mysqlpp::Connection g_metrics_conn;     // "risk metrics database"

extern DbCredentials g_credentials;

extern const char* const g_version;

}  // namespace quav
