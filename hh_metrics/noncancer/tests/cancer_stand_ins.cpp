// Cancer drivers that do nothing, for the noncancer tests: with them hh_metrics runs the noncancer
// metrics of a study on their own, whether or not the cancer metrics are built into this tree.
#include "metrics_generator.h"

namespace quav {

int MetricsGenerator::acr_ombrel(mysqlpp::Connection&, mysqlpp::Connection&, mysqlpp::Connection&) {
  return 0;
}

int MetricsGenerator::acr_pondrel(mysqlpp::Connection&, mysqlpp::Connection&) { return 0; }

}  // namespace quav
