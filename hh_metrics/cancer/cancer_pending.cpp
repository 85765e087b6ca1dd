// The cancer calculators that this hh_metrics does not compute yet: each fails with a message, so
// that a run whose switches ask for one never reports success without it.
#include <iostream>

#include "metrics_generator.h"

namespace quav {

namespace {
int not_built(const char* calculator) {
  std::cerr << "The cancer metric " << calculator << " is not built into this hh_metrics yet."
            << std::endl;
  return 1;
}
}  // namespace

int MetricsGenerator::lcr_lt_ombrel(mysqlpp::Connection&) { return not_built("lcr_lt"); }
int MetricsGenerator::rbf_lt_ombrel(mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built("rbf_lt");
}
int MetricsGenerator::prd_lt_ombrel(mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built("prd_lt");
}
int MetricsGenerator::sci_ombrel(mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built("sci");
}
int MetricsGenerator::sci_pondrel(mysqlpp::Connection&) { return not_built("sci"); }

}  // namespace quav
