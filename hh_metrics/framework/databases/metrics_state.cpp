// The program-wide state of hh_metrics: its three connections, the credentials and the version.
#include "metrics_state.h"

namespace quav {

mysqlpp::Connection g_chem_props_conn(true);
mysqlpp::Connection g_results_conn(true);
mysqlpp::Connection g_metrics_conn(true);

DbCredentials g_credentials;

const char* const g_version = "1.1g";

}  // namespace quav
