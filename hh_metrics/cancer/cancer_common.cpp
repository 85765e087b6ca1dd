// What the cancer calculators share besides the run object.
#include "cancer_common.h"

#include <set>

#include "connection_facts.h"
#include "db_connect.h"

namespace quav::cancer {

std::string id_list(const std::vector<int>& ids) {
  std::set<int> seen;
  std::string list;
  for (int id : ids) {
    // The set drops repeats, but the text follows the input order: {3, 1, 3} gives "3, 1".
    if (!seen.insert(id).second) continue;
    if (!list.empty()) list += ", ";
    list += std::to_string(id);
  }
  return list;
}

void connect_alike(const MetricsGenerator& run, mysqlpp::Connection& source,
                   mysqlpp::Connection& target) {
  // Uses the run's credentials with whatever database `source` currently has attached.
  connect_to(target, run.credentials(), attached_database(source));
}

}  // namespace quav::cancer
