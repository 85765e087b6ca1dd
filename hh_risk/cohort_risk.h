// The ingestion run of hh_risk: risks per cohort, pathway and Monte Carlo iteration.
#pragma once

#include <mysql++/mysql++.h>

#include "db_connect.h"

namespace quav {

class CohortRisk {
 public:
  explicit CohortRisk(const DbCredentials& credentials);

  // Reads the input ingestion database, writes the risk ingestion database. Returns 0 / 1.
  int run(mysqlpp::Connection& input, mysqlpp::Connection& output,
          mysqlpp::Connection& chem_props);

 private:
  const DbCredentials& credentials_;
};

}  // namespace quav
