// The program-wide state of hh_risk: its connections, credentials and switches.
#include "program_state.h"

namespace quav {

mysqlpp::Connection g_chem_props_conn(true);
mysqlpp::Connection g_cohort_conn(true);
mysqlpp::Connection g_micro_conn(true);
mysqlpp::Connection g_cohort_risk_conn(true);
mysqlpp::Connection g_micro_risk_conn(true);
InputTableNames g_input_tables;

DbCredentials g_credentials;
bool g_overwrite_output = false;
std::vector<std::string> g_named_databases;
std::vector<ControlEntry> g_copied_lines;

const char* const g_version = "1.1b";

}  // namespace quav
