// What the cancer calculators share besides the run object: lists of ids written into statements,
// and a second connection for writing while a result streams.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <vector>

#include "metrics_generator.h"

namespace quav::cancer {

// The ids in decimal, joined by ", ", each once, in the order first met ("" for none).
std::string id_list(const std::vector<int>& ids);

// Connects `target` to the database `source` is attached to, so that one connection can write
// while a result streams on the other. The wrapper's exception on failure.
void connect_alike(const MetricsGenerator& run, mysqlpp::Connection& source,
                   mysqlpp::Connection& target);

}  // namespace quav::cancer
