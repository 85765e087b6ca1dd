// The two passes of the Ombrel annual cancer risk: per person and source group (pass 1), then the
// sums over study areas, facilities and source types (pass 2).
#pragma once

#include <mysql++/mysql++.h>

#include <string>

#include "metrics_generator.h"

namespace quav::cancer {

// Where the passes read: the risk inhalation results and microenvironmental databases as
// back-quoted names, reached from the metrics connection on the same server.
struct AcrSources {
  std::string results_db;
  std::string micro_db;
};

// Pass 1: the `acr` row of every accepted person and its `acr_risk` rows per year, source group
// with three non-zero ids and chemical group. `all_persons_written` becomes false when an `acr`
// row could not be written (a person whose risks then stay outside the sums of pass 2).
// Returns 0, or 1 after its message.
int acr_ombrel_pass1(MetricsGenerator& run, mysqlpp::Connection& metrics,
                     const AcrSources& sources, bool& all_persons_written);

// Pass 2: the sums of the pass 1 rows over study areas, facilities and source types; those above 0
// are added to `acr_risk`. Returns 0, or 1 after its message.
int acr_ombrel_pass2(MetricsGenerator& run, mysqlpp::Connection& metrics,
                     bool all_persons_written);

}  // namespace quav::cancer
