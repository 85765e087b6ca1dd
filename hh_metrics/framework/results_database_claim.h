// The claim an hh_metrics run holds on the risk results database it reads, so that hh_risk never
// replaces that database under the run, nor the run reads it half made.
#pragma once

#include <string>

namespace mysqlpp { class Connection; }

namespace quav {

// Claims for reading, on `metrics` (the risk metrics connection, whose session lasts the run, and
// so the claim), the risk results database `name` that the run opens; nothing for an empty name.
// Made before the risk metrics database is replaced, so that a run refused here leaves the
// previous metrics as they were. Returns an empty text, or the reason the run is refused, naming
// the session in its way. Raises the wrapper's exception when the server cannot say.
std::string claim_results_database(mysqlpp::Connection& metrics, const std::string& name);

}  // namespace quav
