// The steps the annual drivers share.
#include "annual_steps.h"

#include <iostream>

#include "connection_facts.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

// Tables are created in the order of `tables`. The first failure stops the loop and returns 1.
// Tables created before that failure stay in the database, because nothing here drops them.
int create_tables(mysqlpp::Connection& metrics, const std::vector<MetricTable>& tables,
                  const std::string& failure) {
  try {
    // The connection check sits inside the try, so if it fails with the wrapper's exception, that
    // is reported with `failure` like a failed create.
    require_connected(metrics);
    for (const MetricTable& table : tables) execute(metrics, table.create_statement());
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
    return 1;
  }
  return 0;
}

std::optional<int> stop_without_values(mysqlpp::Connection& metrics, const std::string& values,
                                       const char* none) {
  try {
    // An empty values table is a normal stop: the driver returns 0 after `none`. Only a count that
    // cannot be read returns 1.
    if (count_of(metrics, "select count(*) from " + values) < 1) {
      std::cerr << none << std::endl;
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "Error getting count from " << values << " table in output database; "
              << e.what() << std::endl;
    return 1;
  }
  return std::nullopt;
}

int add_home_sectors(mysqlpp::Connection& metrics, const std::string& rtype,
                     const std::string& persons) {
  try {
    // `select distinct` adds each home sector of `persons` once. For rtype "OM" and persons "acr"
    // this sends "insert into sectors (RType, hsect, sectorName) select distinct 'OM', acr.hsect,
    // '' from acr".
    execute(metrics, "insert into sectors (RType, hsect, sectorName) select distinct '" + rtype +
                         "', " + persons + ".hsect, '' from " + persons);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error copying home sectors from " << persons << " to sectors table; " << e.what()
              << std::endl;
    return 1;
  }
  try {
    // This counts every `sectors` row of `rtype`, not only the rows just inserted. Finding none is
    // a failure (1) here, while the Pondrel variant stops with 0.
    if (count_of(metrics, "select count(*) from sectors where RType = '" + rtype + "'") < 1) {
      std::cerr << "No sectors found for " << persons << " table. " << std::endl;
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "Error reading number of sectors; " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

std::optional<int> add_pondrel_home_sectors(mysqlpp::Connection& metrics, const std::string& rtype,
                                            const std::string& persons, const char* none) {
  try {
    mysqlpp::Query query = metrics.query();
    // The result's row count is the number of rows the insert wrote. A sector already in `sectors`
    // under the same RType breaks the (RType, hsect) key and ends in the catch with 1.
    const mysqlpp::SimpleResult written = execute_statement(
        query, "insert into sectors (RType, hsect, sectorName) select distinct '" + rtype +
                   "', hsect, '' from " + persons);
    if (written.rows() == 0) {
      std::cerr << none << std::endl;
      return 0;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error writing to sectors file. " << e.what() << std::endl;
    return 1;
  }
  // nullopt tells the driver that sectors were added and its chain goes on.
  return std::nullopt;
}

}  // namespace quav
