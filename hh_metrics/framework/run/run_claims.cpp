// The claims an hh_metrics run holds, on what it reads and on the database it replaces.
#include "run_claims.h"

#include <mysql++/mysql++.h>

#include "run_connections.h"

namespace quav {

std::string RunClaims::claim_results_database(mysqlpp::Connection& session,
                                              const std::string& name) {
  // An empty name claims nothing, refuses nothing and leaves session_ as it was.
  if (name.empty()) return "";
  // session_ is kept for give_back_per_results, which gives claims back through it later, so the
  // session has to outlive that call.
  session_ = &session;
  // kRunConnections caps the number of concurrent readers; a refusal past the cap reports how many
  // runs already read.
  TableClaim claim = claim_database_to_read(session, name, kRunConnections);
  const std::string head = "The risk results database " + name;
  switch (claim.state) {
    case TableClaimState::kHeld:
      held_.push_back(std::move(claim));
      return "";
    case TableClaimState::kTooManyReaders:
      return head + " is read by " + std::to_string(claim.readers) +
             " runs already; run again once one has ended.";
    // Any state other than held or too many readers is refused with claim_holder's account of the
    // holder.
    default:
      return head + " is " + claim_holder(claim) + "; run again once it has let it go.";
  }
}

std::string RunClaims::claim_metrics_database(mysqlpp::Connection& session,
                                              const std::string& name) {
  session_ = &session;
  // No reader cap is passed here; the refusal text starts with "is", so the caller puts the
  // database name before it.
  TableClaim claim = claim_database_to_rebuild(session, name);
  switch (claim.state) {
    case TableClaimState::kHeld:
      held_.push_back(std::move(claim));
      return "";
    default:
      return "is " + claim_holder(claim) + "; it is not replaced.";
  }
}

std::string RunClaims::claim_per_results(mysqlpp::Connection& session,
                                         const std::vector<std::string>& micro) {
  session_ = &session;
  // Claims stop at the first refused database; those already held stay in per_results_ for
  // give_back_per_results.
  for (const std::string& database : micro) {
    TableClaim claim = claim_table_to_read(session, database, "per_results", kRunConnections);
    switch (claim.state) {
      case TableClaimState::kHeld:
        per_results_.push_back(std::move(claim));
        break;
      case TableClaimState::kTooManyReaders:
        return "The per_results table of " + database + " is read by " +
               std::to_string(claim.readers) + " runs already; run again once one has ended.";
      default:
        return "The per_results table of " + database + " is " + claim_holder(claim) +
               "; run again once it has let it go.";
    }
  }
  return "";
}

void RunClaims::give_back_per_results() {
  try {
    // session_ is dereferenced only when per_results_ holds a claim, and claim_per_results sets
    // session_ before it adds any.
    for (TableClaim& claim : per_results_) give_back_table_claim(*session_, claim);
  } catch (const mysqlpp::Exception&) {
    // The session keeps the claim until the run ends, as it would without this early return.
  }
  // Cleared even after a failed give-back, so a second call gives nothing back twice.
  per_results_.clear();
}

}  // namespace quav
