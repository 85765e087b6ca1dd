// The age-bin values of every home sector, group, gender, race, (Pondrel: source type) and chemical
// group of each analysis year: the annual risks of the sector's persons brought in one ordered
// statement per year and summarised bin by bin, one sector at a time (10 - 10^4 persons), and the
// year's summaries brought into the order of the loops through a sort buffer of fixed size and
// sorted runs on disk, so that memory does not grow with the study; and the writing of the rows
// that the lifetime metrics (lcr, lcr_lt) make of them.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <string>

#include "cancer_dimensions.h"
#include "metric_rows.h"
#include "metrics_generator.h"

namespace quav::cancer {

// Positions in the Dimensions of the calculation; `source` is -1 for the Ombrel model.
struct SectorKey {
  int year = 0;
  int group = 0;
  int gender = 0;
  int race = 0;
  long long hsect = 0;
  int source = -1;
  int chemical = 0;
};

// The key of a sector's row: its combination and home sector.
RowKey row_key(const Dimensions& dims, const SectorKey& key);

// Called with the bins (run.age_bins_c, values set and filled) of each sector that has at least one
// person with an annual risk, in the order of the loops; returns 0, or a status that ends the walk.
using SectorBinsSink = std::function<int(const SectorKey&, const AgeBinSet&)>;

// Walks the sectors of `metrics`' `acr` and `acr_risk`. The Ombrel model places a person by the bin
// of its age, the Pondrel model by the bin position that `acr.age` holds. Returns 0, 1 after a
// failed read (with its message), or the status of the sink.
int for_each_sector_bins(MetricsGenerator& run, mysqlpp::Connection& metrics,
                         const Dimensions& dims, bool pondrel, const SectorBinsSink& sink);

// Adds the output rows of one sector's bins to `rows`; the wrapper's exception when a row cannot
// be written.
using SectorRows = std::function<void(const SectorKey&, const AgeBinSet&, MetricRows& rows)>;

// Walks the sectors as for_each_sector_bins does and writes the rows that `add` makes of them to
// `table` through MetricRows (bulk execution on a connection of its own, or statements on a second
// connection) while the risks stream on `metrics`. Rows made before a failure are written all the
// same. Returns 0, the walk's status, or 1 after "Error writing risk value to database. " and the
// server's text.
int write_sector_rows(MetricsGenerator& run, mysqlpp::Connection& metrics, const Dimensions& dims,
                      bool pondrel, const MetricTable& table, const SectorRows& add);

}  // namespace quav::cancer
