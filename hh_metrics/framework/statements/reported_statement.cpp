// Statements whose failure their step reports.
#include "reported_statement.h"

#include <iostream>

#include "lock_wait.h"

namespace quav {

int run_reported(mysqlpp::Query& query, const std::string& statement, const std::string& failure) {
  try {
    // The reset clears the text and state an earlier statement left in the query, so one Query can
    // run several statements in turn.
    query.reset();
    exec_statement(query, statement);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int run_reported(mysqlpp::Connection& conn, const std::string& statement,
                 const std::string& failure) {
  // Each call takes a query of its own, so nothing from another statement carries over.
  mysqlpp::Query query = conn.query();
  return run_reported(query, statement, failure);
}

}  // namespace quav
