// What the annual drivers of both halves (acr and ahq, for either model) share: their tables made,
// the stop when no annual value was written, and their home sectors added to `sectors`.
#pragma once

#include <mysql++/mysql++.h>

#include <optional>
#include <string>
#include <vector>

#include "metric_table.h"

namespace quav {

// Creates `tables` in order (also the one table of a metric, in its frame). Returns 0, or 1 after
// `failure` and the server's text.
int create_tables(mysqlpp::Connection& metrics, const std::vector<MetricTable>& tables,
                  const std::string& failure);

// After the annual values: nullopt when `values` (acr_risk, ahq_risk) holds a row; else the status
// the driver returns, 0 after `none`, or 1 when it cannot be counted.
std::optional<int> stop_without_values(mysqlpp::Connection& metrics, const std::string& values,
                                       const char* none);

// The home sectors of the Ombrel persons of `persons` (acr, ahq) added to `sectors` as `rtype`.
// Returns 0, or 1 after its message (also when there is none).
int add_home_sectors(mysqlpp::Connection& metrics, const std::string& rtype,
                     const std::string& persons);

// The home sectors of the Pondrel persons of `persons` added to `sectors` as `rtype`: nullopt when
// one was added; else the status the driver returns, 0 after `none`, or 1 after its message.
std::optional<int> add_pondrel_home_sectors(mysqlpp::Connection& metrics, const std::string& rtype,
                                            const std::string& persons, const char* none);

}  // namespace quav
