// The inhalation run of hh_risk: cancer risks and hazard quotients per exposure record.
#include "micro_risk.h"

#include <iostream>

namespace quav {

MicroRisk::MicroRisk(const DbCredentials& credentials) : credentials_(credentials) {}

int MicroRisk::run(mysqlpp::Connection&, mysqlpp::Connection&, mysqlpp::Connection&) {
  std::cerr << "The inhalation run is not available in this build." << std::endl;
  return 1;
}

}  // namespace quav
