// The dispatch of the run, until it is built: it fails.
#include <iostream>

#include "metrics_generator.h"

namespace quav {

int MetricsGenerator::calculate(mysqlpp::Connection&, mysqlpp::Connection&, mysqlpp::Connection&) {
  std::cerr << "The metric dispatch is not built into this hh_metrics yet." << std::endl;
  return 1;
}

}  // namespace quav
