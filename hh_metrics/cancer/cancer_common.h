// What the cancer calculators share besides the run object: lists of ids written into statements,
// a second connection for writing while a result streams, the description of a cancer `metrics`
// row, and the output table.
#pragma once

#include <mysql++/mysql++.h>

#include <optional>
#include <string>
#include <vector>

#include "metric_table.h"
#include "metrics_generator.h"

namespace quav::cancer {

// The ids in decimal, joined by ", ", each once, in the order first met ("" for none).
std::string id_list(const std::vector<int>& ids);

// Connects `target` to the database `source` is attached to, so that one connection can write
// while a result streams on the other. The wrapper's exception on failure.
void connect_alike(const MetricsGenerator& run, mysqlpp::Connection& source,
                   mysqlpp::Connection& target);

// After the annual risk: nullopt when `acr_risk` holds a value; else the status the driver returns,
// 0 after "No cancer results produced for these chemicals. ", or 1 when it cannot be counted.
std::optional<int> stop_without_results(mysqlpp::Connection& metrics);

}  // namespace quav::cancer
