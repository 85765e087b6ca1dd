// The claim an hh_metrics run holds on the per_results table it reads, so that hh_risk never
// rebuilds the table under the run, nor the run reads it half rebuilt.
#pragma once

#include <string>
#include <vector>

#include "control_file.h"

namespace mysqlpp { class Connection; }

namespace quav {

struct ResultsDatabase;

// Claims for reading, on `metrics` (the risk metrics connection, whose session lasts the run), the
// per_results table that the run reads: that of the microenvironmental database which the risk
// results database the run opens, `opened`, names in its `control` table, for an Ombrel run
// (only its calculators read per_results). Made before the risk metrics database is replaced, so
// that a run refused here leaves the previous metrics as they were. Returns an empty text, or the
// reason the run is refused, naming the session in its way (an hh_risk run when that session
// holds the claim of a run that rebuilds the table). A results database that does not exist, or
// holds no `control` table, names nothing: the run stops before it would read per_results. Raises
// the wrapper's exception when the server cannot say.
std::string claim_per_results(mysqlpp::Connection& metrics,
                              const std::vector<ControlEntry>& entries,
                              const ResultsDatabase& opened);

// Gives the claim back once the run has read per_results for the last time, so that an hh_risk
// run may rebuild it while this run computes its other metrics. Nothing when none is held.
void give_back_per_results(mysqlpp::Connection& metrics);

}  // namespace quav
