// What the cancer calculators share besides the run object.
#include "cancer_common.h"

#include <iostream>
#include <set>

#include "connection_facts.h"
#include "db_connect.h"
#include "result_fields.h"

namespace quav::cancer {

std::string id_list(const std::vector<int>& ids) {
  std::set<int> seen;
  std::string list;
  for (int id : ids) {
    if (!seen.insert(id).second) continue;
    if (!list.empty()) list += ", ";
    list += std::to_string(id);
  }
  return list;
}

void connect_alike(const MetricsGenerator& run, mysqlpp::Connection& source,
                   mysqlpp::Connection& target) {
  connect_to(target, run.credentials(), attached_database(source));
}

std::optional<int> stop_without_results(mysqlpp::Connection& metrics) {
  try {
    if (count_of(metrics, "select count(*) from acr_risk") < 1) {
      std::cerr << "No cancer results produced for these chemicals. " << std::endl;
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "Error getting count from acr_risk table in output database; " << e.what()
              << std::endl;
    return 1;
  }
  return std::nullopt;
}

}  // namespace quav::cancer
