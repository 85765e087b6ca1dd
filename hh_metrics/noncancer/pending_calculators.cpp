// The calculators of the noncancer chains that are not built yet: each fails, so that a run whose
// switches ask for one never reports success without its metric.
#include <iostream>

#include "metrics_generator.h"

namespace quav {

namespace {

int not_built(const char* metric) {
  std::cerr << "The noncancer metric " << metric << " is not built into this hh_metrics yet."
            << std::endl;
  return 1;
}

}  // namespace

int MetricsGenerator::hbf_ombrel(const std::string& output, const std::string&, int,
                                 mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built(output.c_str());
}
int MetricsGenerator::hbf_pondrel(const std::string& output, const std::string&, int,
                                  mysqlpp::Connection&) {
  return not_built(output.c_str());
}
int MetricsGenerator::hbf_lt_ombrel(const std::string& output, const std::string&, int,
                                    mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built(output.c_str());
}
int MetricsGenerator::phd_ombrel(const std::string& output, const std::string&, int,
                                 mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built(output.c_str());
}
int MetricsGenerator::phd_pondrel(const std::string& output, const std::string&, int,
                                  mysqlpp::Connection&) {
  return not_built(output.c_str());
}
int MetricsGenerator::phd_lt_ombrel(const std::string& output, const std::string&, int,
                                    mysqlpp::Connection&, mysqlpp::Connection&) {
  return not_built(output.c_str());
}

}  // namespace quav
