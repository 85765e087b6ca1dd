// The claim an hh_metrics run holds on the per_results table it reads, so that hh_risk never
// rebuilds the table under the run, nor the run reads it half rebuilt.
#include "per_results_claim.h"

#include <mysql++/mysql++.h>

#include <algorithm>

#include "database_names.h"
#include "metrics_db.h"
#include "metrics_keys.h"
#include "run_lock.h"

namespace quav {

namespace {

// The claims held by the run; one for each microenvironmental database its results name (one).
std::vector<TableClaim> g_claims;

// Whether the run reads per_results: its "micro model", as the set-up reads it back from the
// `control` table (the key as the server compares it there), is Ombrel in any letter case.
bool ombrel_run(mysqlpp::Connection& metrics, const std::vector<ControlEntry>& entries) {
  std::vector<std::string> keys;
  for (const ControlEntry& e : entries) keys.push_back(e.key);
  const std::vector<bool> model =
      new_control_keys_among(metrics, keys, {{metrics_keys::kMicroModel}, ""});
  const auto line = std::find(model.begin(), model.end(), true);
  return line != model.end() &&
         key_is(entries[static_cast<std::size_t>(line - model.begin())].value, "ombrel");
}

}  // namespace

std::string claim_per_results(mysqlpp::Connection& metrics,
                              const std::vector<ControlEntry>& entries,
                              const ResultsDatabase& opened) {
  if (opened.name.empty() || !ombrel_run(metrics, entries)) return "";
  std::vector<std::string> named;
  try {
    named = results_control_values(metrics, opened, {{metrics_keys::kResultsMicroDatabase}, ""});
  } catch (const mysqlpp::Exception& e) {
    return "The per_results table it reads cannot be claimed, since the control table of the risk "
           "results database " + opened.name + " cannot be read: " + e.what();
  }
  for (const std::string& micro : named) {
    TableClaim claim = claim_table_to_read(metrics, micro, "per_results");
    switch (claim.state) {
      case TableClaimState::kHeld:
        g_claims.push_back(std::move(claim));
        break;
      case TableClaimState::kTooManyReaders:
        return "The per_results table of " + micro + " is read by " +
               std::to_string(kTableReaderLocks) + " runs already; run again once one has ended.";
      case TableClaimState::kRebuilt:
        // Only hh_risk rebuilds per_results.
        return "The per_results table of " + micro + " is being rebuilt by an hh_risk run (server "
               "connection " + std::to_string(claim.other) + "); run again once it has ended.";
      default:
        return "The per_results table of " + micro + " is held by another session of the server "
               "(server connection " + std::to_string(claim.other) + "), not known to be a run; "
               "run again once it has let it go.";
    }
  }
  return "";
}

void give_back_per_results(mysqlpp::Connection& metrics) {
  try {
    for (TableClaim& claim : g_claims) give_back_table_claim(metrics, claim);
  } catch (const mysqlpp::Exception&) {
    // The session keeps the claim until the run ends, as it would without this early return.
  }
  g_claims.clear();
}

}  // namespace quav
