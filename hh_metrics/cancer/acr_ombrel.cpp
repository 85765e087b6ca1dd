// The cancer driver of the Ombrel model until the cancer metrics are built: it
// fails, so that no run reports success without them.
#include <iostream>

#include "metrics_generator.h"

namespace quav {

int MetricsGenerator::acr_ombrel(mysqlpp::Connection& /*results*/, mysqlpp::Connection& /*metrics*/,
                                 mysqlpp::Connection& /*micro*/) {
  std::cerr << "The cancer metrics of the Ombrel model (acr_ombrel) are not built into this "
            << "hh_metrics yet." << std::endl;
  return 1;
}

}  // namespace quav
