// The chain of calculators that a metric driver runs after its annual table, cancer and noncancer
// alike: each calculator in a fixed order when the run's switches ask for it, the first failing
// status ending the chain, and the temporary tables of the chain dropped at its successful end.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>
#include <vector>

namespace quav {

// One calculator of a chain: called when `on`.
struct ChainStep {
  bool on;
  std::function<int()> call;
};

// Calls the steps in order; returns the first status that is not 0, or 0.
int run_chain(const std::vector<ChainStep>& steps);

// At the successful end of a chain: drops the temporary population tables it filled (a failure
// is reported and the run goes on) and its work table `work_table` (its failure loses nothing and
// goes unreported).
void drop_chain_tables(mysqlpp::Connection& metrics, const std::vector<std::string>& population,
                       const std::string& work_table);

}  // namespace quav
