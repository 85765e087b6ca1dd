// The pass of the Pondrel annual cancer risk: per year, county and demographic group, the `acr`
// rows of every person at each geography level and its `acr_risk` rows per source type and
// chemical group.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

#include "metrics_generator.h"

namespace quav::cancer {

// `results_db` is the back-quoted name of the risk inhalation results database, reached from the
// metrics connection on the same server. Returns 0, or 1 after its message.
int acr_pondrel_pass(MetricsGenerator& run, mysqlpp::Connection& metrics,
                     const std::string& results_db);

}  // namespace quav::cancer
