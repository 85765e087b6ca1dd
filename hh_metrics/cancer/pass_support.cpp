// What the set-based passes of the annual cancer risk share.
#include "pass_support.h"

#include <iostream>
#include <set>

#include "cancer_common.h"
#include "connection_facts.h"
#include "result_fields.h"

namespace quav::cancer {

// Each `creates` statement runs in the order given, on the same connection that the destructor
// later drops them from.
PassTables::PassTables(mysqlpp::Connection& metrics, std::initializer_list<const char*> creates,
                       const char* drop)
    : metrics_(metrics), drop_(drop) {
  for (const char* create : creates) execute(metrics_, create);
}

PassTables::~PassTables() {
  // Any wrapper exception from the drop is swallowed, so a destructor running during unwinding
  // from another failure cannot throw.
  try {
    execute(metrics_, drop_);
  } catch (const mysqlpp::Exception&) {
    // The tables end with the connection in any case.
  }
}

int prepare_pass_chemicals(MetricsGenerator& run, mysqlpp::Connection& metrics, bool cancer_only,
                           const std::string& members_table, std::string& ids,
                           std::vector<int>& woe_less) {
  std::vector<int> numbers;
  // Being a set, this stores each (chemical, woe) pair once, in sorted order, even if the chemical
  // list repeats a chemical.
  std::set<std::pair<int, int>> members;
  for (const ChemicalRecord& c : run.chemical_list) {
    if (cancer_only && !c.isCancer) continue;
    numbers.push_back(c.number());
    // A chemical whose woe id is below 1, or any chemical when no weight-of-evidence sums are
    // asked for, goes only into the id list.
    if (!run.aggregate_woe || c.woe_id() < 1) continue;
    bool found = false;
    for (const WoeGroup& w : run.woe_groups) found = found || w.number() == c.woe_id();
    if (found) {
      members.insert({c.number(), c.woe_id()});
    } else {
      woe_less.push_back(c.woe_id());
    }
  }
  ids = id_list(numbers);
  // With no pairs, nothing is inserted, because an insert with an empty values list is not valid
  // SQL.
  if (members.empty()) return 0;
  std::string rows;
  for (const auto& [chemical, woe] : members) {
    // For example, the pairs (3, 1) and (5, 2) build "(3, 1), (5, 2)".
    rows +=
        (rows.empty() ? "(" : ", (") + std::to_string(chemical) + ", " + std::to_string(woe) + ")";
  }
  try {
    execute(metrics, "insert into " + members_table + " (chemical_num, woe_id) values " + rows);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure creating annual cancer risk tables in output database. " << e.what()
              << std::endl;
    return 1;
  }
  return 0;
}

void report_missing_woe_groups(mysqlpp::Connection& metrics, const std::string& count,
                               const std::vector<int>& woe_less) {
  if (woe_less.empty()) return;
  long long rows = 0;
  try {
    rows = count_of(metrics, count);
  } catch (const std::exception&) {
    return;
  }
  // The ids are printed once per counted row: 4 rows and 2 woe-less ids give 8 lines.
  for (long long r = 0; r < rows; ++r) {
    for (int woe : woe_less) {
      std::cerr << "Failed to find Woe_id #" << woe << " for this chemical. " << std::endl;
    }
  }
}

}  // namespace quav::cancer
