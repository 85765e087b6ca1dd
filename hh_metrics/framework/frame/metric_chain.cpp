// The chain of calculators of a metric driver.
#include "metric_chain.h"

#include <iostream>

#include "result_fields.h"

namespace quav {

int run_chain(const std::vector<ChainStep>& steps) {
  for (const ChainStep& s : steps) {
    if (!s.on) continue;
    if (int status = s.call(); status != 0) return status;
  }
  return 0;
}

void drop_chain_tables(mysqlpp::Connection& metrics, const std::vector<std::string>& population,
                       const std::string& work_table) {
  for (const std::string& table : population) {
    try {
      execute(metrics, "drop table if exists " + table);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error deleting temporary population table. " << e.what() << std::endl;
    }
  }
  try {
    execute(metrics, "drop table " + work_table);
  } catch (const mysqlpp::Exception&) {
    // A work table left behind holds nothing the metrics need.
  }
}

}  // namespace quav
