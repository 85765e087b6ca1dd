// What a run of hh_metrics reads, by its options: each input database with the tables, and their
// columns, that the run reads there (options/input_tables.h declares each table's read). The check
// before the risk metrics database is replaced probes every one of them as the run's user, so that
// a table, column or privilege the run would miss refuses the run before anything is dropped.
#pragma once

#include <vector>

#include "input_tables.h"
#include "table_reads.h"

namespace quav {

class MetricsGenerator;

// One input database of a run with the reads the run's options make there.
struct DatabaseReads {
  const InputDatabase* database;  // one of metrics_inputs
  std::vector<TableRead> reads;
};

// Every input database that a run of the options of `run` (as read_options reads them) reads, in
// the order the run opens them, with its reads; a database of which the run reads no table is left
// out. The risk results database comes first.
std::vector<DatabaseReads> input_reads(const MetricsGenerator& run);

// The reads of `run` in `database` (one of metrics_inputs); none when it reads nothing there.
std::vector<TableRead> reads_in(const MetricsGenerator& run, const InputDatabase& database);

// Whether the metrics that the options of `run` switch on count the people of home sectors: from
// the Ombrel population database (TotPop; AgePop for the less-than-lifetime forms), or from the
// Pondrel persons' weights.
bool counts_people(const MetricsGenerator& run);

}  // namespace quav
