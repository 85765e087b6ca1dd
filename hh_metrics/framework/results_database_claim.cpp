// The claim an hh_metrics run holds on the risk results database it reads.
#include "results_database_claim.h"

#include "run_lock.h"

namespace quav {

// An empty name means no results database is opened, so nothing is claimed and the run is never
// refused for it.
std::string claim_results_database(mysqlpp::Connection& metrics, const std::string& name) {
  if (name.empty()) return "";
  const TableClaim claim = claim_database_to_read(metrics, name);
  const std::string head = "The risk results database " + name;
  // The session number of the claim's other holder; only the two refusals that name a session use
  // it.
  const std::string other = " (server connection " + std::to_string(claim.other) + ")";
  switch (claim.state) {
    // kHeld is the one state in which the claim was taken; every other state, including any not
    // listed, becomes the text of a refusal.
    case TableClaimState::kHeld:
      return "";
    case TableClaimState::kTooManyReaders:
      return head + " is read by " + std::to_string(kTableReaderLocks) +
             " runs already; run again once one has ended.";
    case TableClaimState::kRebuilt:
      return head + " is being replaced by another run" + other + "; run again once it has ended.";
    default:
      return head + " is held by another session of the server" + other +
             ", not known to be a run; run again once it has let it go.";
  }
}

}  // namespace quav
