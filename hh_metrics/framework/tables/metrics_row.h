// One row of the `metrics` table, the list of metrics a run produced, which every driver and
// calculator writes for its metric.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

namespace quav {

// The texts of one `metrics` row.
struct MetricsRow {
  int number;
  std::string tag;
  std::string genders;
  std::string races;
  std::string chemicals;
  std::string units;
  std::string description;
};

// Inserts the row; on failure prints `failure` and the server's text and returns 1.
int write_metrics_row(mysqlpp::Connection& metrics, const MetricsRow& row,
                      const std::string& failure);

}  // namespace quav
