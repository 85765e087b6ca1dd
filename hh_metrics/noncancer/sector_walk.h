// The walk that the hazard-bin and ranking calculators share: every group of the metric (year,
// source group, Pondrel also source type, chemical aggregation, gender, race, less-than-lifetime
// also residency period) with those of its home sectors that have people and a hazard in the
// metric's source table (pahq, hq_l, max7hq_l, hq_lt, max7hq_lt). A source group holds 10^3 - 10^5
// sectors; its hazards are read with one statement that the source table's key serves, and the
// people once per calculator, so that a calculator's cost grows with the rows it reads and writes.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>
#include <vector>

#include "metric_rows.h"
#include "metric_tables.h"
#include "noncancer_support.h"
#include "value_records.h"

namespace quav {
class MetricsGenerator;
}

namespace quav::noncancer {

// Which walk: the Pondrel layout of the tables (source types, people behind the modelled persons)
// or the Ombrel one (people of the temporary population tables); the residency periods of the
// less-than-lifetime forms.
using WalkForm = TableForm;

// A group of the walk.
struct WalkGroup {
  int year = 0;
  const SourceGroup* group = nullptr;
  bool pondrel = false;
  int source_type = 0;  // Pondrel
  AggregationPair pair{0, 0};
  const std::string* gender = nullptr;  // as the run names it
  int race = 0;
  const ResidencyPeriod* period = nullptr;  // the less-than-lifetime forms

  // Adds the group's key values to the row being written, in the order of the output tables'
  // columns: residency percentile and age bin (less-than-lifetime), year, the source group's three
  // ids, source type (Pondrel), gender, race, chemical and organ.
  void add_keys(MetricRows& rows) const;
};

// What a calculator does with the walk: `sector` is called for every sector of a group that has
// people and one or more hazard values, in the order of the sectors' numbers; `group_end` once the
// group's sectors are done, also for a group without any, to add the group's rows to `rows`.
struct SectorVisit {
  std::function<void(const WalkGroup&, int hsect, long long people,
                     const std::vector<float>& values)>
      sector;
  std::function<void(const WalkGroup&, MetricRows& rows)> group_end;
};

// A metric written from the walk: its output table and `metrics` row.
struct SectorMetric {
  MetricTable table;
  int metric;
  std::string description;    // of the `metrics` row
  std::string write_failure;  // the message of a failed write; the server's text follows
};

// Creates the output table, fills the population table the walk reads (`fill`, which returns 0 or
// 1 after its message), walks the groups of the run over the hazards of `source`, sends the rows
// of the visit (MetricRows; where they go by statements, inside a transaction on `metrics`) and
// writes the `metrics` row. Ombrel walks read the people of the temporary population table; a
// sector counts when it has a person.
// Pondrel walks ask the people behind the modelled persons of a sector; a sector counts when that
// is known, 0 included. Returns 0, or 1 after the message of the step that failed.
int write_sector_metric(MetricsGenerator& run, mysqlpp::Connection& metrics,
                        const std::string& source, WalkForm form, const SectorMetric& metric,
                        const std::function<int()>& fill, const SectorVisit& visit);

}  // namespace quav::noncancer
