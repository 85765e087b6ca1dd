// The walk that the hazard-bin and ranking calculators share: every cell of the metric (year,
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

#include "metric_driver.h"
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

// A cell of the walk: one year, source group, (Pondrel) source type, chemical aggregation, gender,
// race and (less-than-lifetime) residency period.
struct WalkCell {
  int year = 0;
  const SourceGroup* group = nullptr;
  bool pondrel = false;
  int source_type = 0;  // Pondrel
  AggregationPair pair{0, 0};
  const std::string* gender = nullptr;  // as the run names it
  int race = 0;
  const ResidencyPeriod* period = nullptr;  // the less-than-lifetime forms

  // The key of the cell's rows in the output tables.
  RowKey row_key() const;
};

// What a calculator does with the walk: `sector` is called for every sector of a cell that has
// people and one or more hazard values, in the order of the sectors' numbers; `cell_end` once the
// cell's sectors are done, also for a cell without any, to add the cell's rows to `rows`.
struct CellVisit {
  std::function<void(const WalkCell&, int hsect, long long people,
                     const std::vector<float>& values)>
      sector;
  std::function<void(const WalkCell&, MetricRows& rows)> cell_end;
};

// Walks the cells of the run over the hazards of `source`, reading on `metrics` and naming the
// read under way in `out.reading`, and hands the rows of `visit` to `out.rows`. Ombrel walks read
// the people of the temporary population table; a sector counts when it has a person. Pondrel
// walks ask the people behind the modelled persons of a sector; a sector counts when that is
// known, 0 included. The wrapper's exception, FieldError or PopulationReadFailure when a read
// fails.
void walk_cells(MetricsGenerator& run, mysqlpp::Connection& metrics, const std::string& source,
                WalkForm form, RowsOutput& out, const CellVisit& visit);

// Writes `metric` from the walk over the hazards of `source`: after its table, `fill` (may be empty)
// fills the population table the walk reads; the rows go in one transaction, a failed write
// reported with `write_failure`. Returns 0, or 1 after the message of the step that failed.
int write_walk_metric(MetricsGenerator& run, mysqlpp::Connection& metrics,
                      const std::string& source, WalkForm form, const Metric& metric,
                      const std::function<int()>& fill, const std::string& write_failure,
                      const CellVisit& visit);

}  // namespace quav::noncancer
