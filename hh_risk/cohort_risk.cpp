// The ingestion run of hh_risk: risks per cohort, pathway and Monte Carlo iteration.
#include "cohort_risk.h"

#include <iostream>

namespace quav {

CohortRisk::CohortRisk(const DbCredentials& credentials) : credentials_(credentials) {}

int CohortRisk::run(mysqlpp::Connection&, mysqlpp::Connection&, mysqlpp::Connection&) {
  std::cerr << "The ingestion run is not available in this build." << std::endl;
  return 1;
}

}  // namespace quav
