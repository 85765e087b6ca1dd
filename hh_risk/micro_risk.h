// The inhalation run of hh_risk: cancer risks and hazard quotients per exposure record.
#pragma once

#include <mysql++/mysql++.h>

#include "db_connect.h"

namespace quav {

class MicroRisk {
 public:
  explicit MicroRisk(const DbCredentials& credentials);

  // Reads the input inhalation database, writes the risk inhalation database. Returns 0 / 1.
  int run(mysqlpp::Connection& input, mysqlpp::Connection& output,
          mysqlpp::Connection& chem_props);

 private:
  const DbCredentials& credentials_;
};

}  // namespace quav
