// The claims an hh_metrics run holds, on what it reads and on the database it replaces, so that no
// other run replaces or rebuilds them under it, nor the run reads them half made.
#pragma once

#include <string>
#include <vector>

#include "run_lock.h"

namespace mysqlpp { class Connection; }

namespace quav {

// Each claim is made on `session`, the risk metrics connection, whose session lasts the run, before
// the risk metrics database is replaced, so that a run refused for one leaves the previous metrics
// as they were. The server gives every claim back when the session ends; the claims on per_results
// are given back earlier, once the run has read it for the last time. Each claim returns an empty
// text, or the reason the run is refused, naming the session in its way; each raises the wrapper's
// exception when the server cannot say.
class RunClaims {
 public:
  // The risk results database `name` that the run opens, for reading; nothing for an empty name.
  std::string claim_results_database(mysqlpp::Connection& session, const std::string& name);

  // The risk metrics database `name`, to rebuild: a second run would drop the tables this one
  // writes, and a run that reads it as its risk results would meet it half made. The reason reads
  // on after the database's name.
  std::string claim_metrics_database(mysqlpp::Connection& session, const std::string& name);

  // For reading, the per_results table of each microenvironmental database of `micro` (the one
  // the risk results database names), which an Ombrel run's calculators read.
  std::string claim_per_results(mysqlpp::Connection& session,
                                const std::vector<std::string>& micro);

  // Gives the claims on per_results back, so that an hh_risk run may rebuild the table while this
  // run computes its other metrics. Nothing when none is held.
  void give_back_per_results();

 private:
  mysqlpp::Connection* session_ = nullptr;
  std::vector<TableClaim> held_;         // the risk results and risk metrics databases
  std::vector<TableClaim> per_results_;  // one for each microenvironmental database (one)
};

}  // namespace quav
