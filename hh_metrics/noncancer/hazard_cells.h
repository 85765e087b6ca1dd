// The cells of the per-person hazard, streamed: a cell is one year, source group, home sector,
// gender, race (Pondrel: and source type) and chemical aggregation, with the values of its
// persons. One sorted statement per year reads `ahq` joined with `ahq_risk` on a connection of its
// own, so that the calculator writes its rows on the run's connection meanwhile; a study's year
// holds 10^6 - 10^7 hazard rows, of which only one cell is held at a time.
#pragma once

#include <mysql++/mysql++.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cell_statistics.h"
#include "db_connect.h"
#include "metric_rows.h"

namespace quav {
class MetricsGenerator;
}

namespace quav::noncancer {

// The key of a cell, as read.
struct CellKey {
  int year = 0;
  int group[3] = {0, 0, 0};  // Ombrel: study area, facility, source type; Pondrel: state,
                             // county, urban/rural class
  int hsect = 0;
  std::string gender;  // as the char(1) column gives it back (" " comes back empty)
  int race = 0;
  int source_type = 0;  // Pondrel only
  int chemical = 0;
  int organ = 0;
};

// Calls `cell` for every cell of year `year` in key order, with the persons' age (as stored in
// `ahq`) and value. `pondrel` selects the layout of the tables. The wrapper's exception
// propagates; `cell` may write on `metrics`.
void for_each_cell(const DbCredentials& credentials, mysqlpp::Connection& metrics, bool pondrel,
                   int year,
                   const std::function<void(const CellKey&, const std::vector<BinValue>&)>& cell);

// Which cells the run reports: those of its source groups (Ombrel: not a group of three non-zero
// ids under "multi aggregate only"), genders, races, chemical aggregations and, Pondrel, source
// types.
class ReportedCells {
 public:
  ReportedCells(const MetricsGenerator& run, bool pondrel);
  // The gender code of `genders_nc` the cell reports under, or nullptr when it is not reported.
  const std::string* gender_of(const CellKey& key) const;

 private:
  const std::vector<std::string>& genders_;
  std::set<int> races_;
  std::set<int> source_types_;  // Pondrel
  std::set<std::array<int, 3>> groups_;
  std::set<std::pair<int, int>> pairs_;
};

// The key of a cell's rows in the tables of one value per cell (hazard_cell_table); `gender` as
// the run names it. A less-than-lifetime row adds its residency period.
RowKey row_key(const CellKey& key, const std::string& gender);

}  // namespace quav::noncancer
