// What the dispatch checks around the metric drivers, so that no risk is lost without a word: the
// Ombrel risk rows that belong to no source group (a warning before the metrics), and a run in
// which no metric wrote a row (a failure that says why, after them).
#pragma once

#include <mysql++/mysql++.h>

namespace quav {

class MetricsGenerator;
class TableNames;

// Counts the rows of `cancer_risk` and `noncancer_risk` that belong to no Ombrel source group, so
// that no metric includes them: a study area, facility or source type that is NULL or 0, or a
// study area that `Facilities` does not give the facility. When there are any, prints one warning
// with both counts and their shares of each table's risk. `in` names the tables as the results
// database spells them. Returns 0, or 1 after its message when the tables cannot be read.
int warn_of_risks_outside_source_groups(mysqlpp::Connection& results, const TableNames& in);

// Returns 0 when an annual table of the metrics (`acr_risk`, `ahq_risk`) holds a row; otherwise
// prints "No metric was produced: " with the reason it finds (no chemical aggregation switched
// on, no risk row for the analysis years, or none matching the run's selections) and returns 1.
int require_a_metric(const MetricsGenerator& run, mysqlpp::Connection& results,
                     mysqlpp::Connection& metrics);

}  // namespace quav
