// The cancer driver of the Pondrel model until the cancer metrics are built: it
// fails, so that no run reports success without them.
#include <iostream>

#include "metrics_generator.h"

namespace quav {

int MetricsGenerator::acr_pondrel(mysqlpp::Connection& /*results*/,
                                  mysqlpp::Connection& /*metrics*/) {
  std::cerr << "The cancer metrics of the Pondrel model (acr_pondrel) are not built into this "
            << "hh_metrics yet." << std::endl;
  return 1;
}

}  // namespace quav
