// Statements whose failure their step reports and answers with status 1, rather than passing the
// wrapper's exception on: the reference rows of set-up, the tables and rows of the calculators.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

namespace quav {

// Runs `statement` on `query` (reset first). On the wrapper's exception prints `failure` followed
// by the server's text and returns 1; else 0.
int run_reported(mysqlpp::Query& query, const std::string& statement, const std::string& failure);

// The same on a query of its own of `conn`.
int run_reported(mysqlpp::Connection& conn, const std::string& statement,
                 const std::string& failure);

}  // namespace quav
