// The set-up and the dispatch of the run, until they are built: both fail.
#include <iostream>

#include "metrics_generator.h"

namespace quav {

int MetricsGenerator::setup(mysqlpp::Connection&, mysqlpp::Connection&, mysqlpp::Connection&) {
  std::cerr << "The set-up of the risk metrics run is not built into this hh_metrics yet."
            << std::endl;
  return 1;
}

int MetricsGenerator::calculate(mysqlpp::Connection&, mysqlpp::Connection&, mysqlpp::Connection&) {
  std::cerr << "The metric dispatch is not built into this hh_metrics yet." << std::endl;
  return 1;
}

}  // namespace quav
