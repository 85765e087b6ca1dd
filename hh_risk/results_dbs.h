// Opening the input databases of hh_risk and creating its two results databases.
#pragma once

#include <string>

namespace mysqlpp { class Connection; }

namespace quav {

int open_cohort_db(const std::string& name);
int open_micro_db(const std::string& name);

// Whether the server lists a database of exactly this name. Asked on the results connection being
// made, so that the check never disturbs an input connection. When the listing fails it answers
// true, so that the creation refuses rather than risk an existing database.
bool database_exists(mysqlpp::Connection& conn, const std::string& name);

int create_cohort_risk_db(const std::string& name);
int create_micro_risk_db(const std::string& name);

// Makes the `chemicals` table that both runs create take whole the CAS numbers of the input's
// `cas_table` (read through `input`) and, when the chemical properties database is open (`props`),
// the names of its HHBenchmark; without it no name is read, and the first benchmark lookup says
// so. Raises the wrapper's exception.
void widen_chemicals(mysqlpp::Connection& results, mysqlpp::Connection& input,
                     const char* cas_table, mysqlpp::Connection& props);

}  // namespace quav
