// What the set-based passes of the annual cancer risk (Ombrel and Pondrel) share: their temporary
// work tables, the weight-of-evidence groups of the chemicals, and the note on chemicals whose
// weight of evidence has no group.
#pragma once

#include <mysql++/mysql++.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "metrics_generator.h"

namespace quav::cancer {

// Temporary tables of a pass on the metrics connection: made by the `creates` statements, dropped
// by `drop` when the object goes, also on failure paths. The wrapper's exception when one cannot
// be made.
class PassTables {
 public:
  PassTables(mysqlpp::Connection& metrics, std::initializer_list<const char*> creates,
             const char* drop);
  ~PassTables();
  PassTables(const PassTables&) = delete;
  PassTables& operator=(const PassTables&) = delete;

 private:
  mysqlpp::Connection& metrics_;
  const char* drop_;
};

// The chemicals of a pass: their numbers as an id list (`cancer_only`: those with a unit risk
// factor), and, when weight-of-evidence sums are asked for, the (chemical, woe id) pairs stored in
// `members_table`. A chemical whose woe id names no weight-of-evidence group of the run adds the
// id to `woe_less`. Returns 0, or 1 after its message.
int prepare_pass_chemicals(MetricsGenerator& run, mysqlpp::Connection& metrics, bool cancer_only,
                           const std::string& members_table, std::string& ids,
                           std::vector<int>& woe_less);

// Names each id of `woe_less` once for every row that `count` counts (the persons, or persons and
// source types, whose values were summed). A count that fails names none.
void report_missing_woe_groups(mysqlpp::Connection& metrics, const std::string& count,
                               const std::vector<int>& woe_less);

}  // namespace quav::cancer
