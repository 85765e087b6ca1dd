// The rows of the annual hazard of the Ombrel population: the person rows of `ahq` with the hazard
// values of the fully specified source groups in `ahq_risk`, and the sums over the aggregate
// source groups. Both are written by set-based statements on the risk metrics connection that
// read the risk inhalation results and microenvironmental databases of the same server.
#pragma once

#include <mysql++/mysql++.h>

#include "noncancer_support.h"

namespace quav {
class MetricsGenerator;
}

namespace quav::noncancer {

// The two steps share their work tables (temporary tables of the metrics connection), which are
// dropped when the object goes.
class OmbrelHazardRows {
 public:
  OmbrelHazardRows(const MetricsGenerator& run, mysqlpp::Connection& metrics)
      : run_(run), metrics_(metrics), work_(metrics) {}

  // For every analysis year and source group of three non-zero ids, in the run's order: the
  // persons with hazard records, chosen by their gender and race; an `ahq` row for each person
  // where the person is first met (a row the table refuses is reported and the person is written
  // where next met); and the person's hazard per chemical (the last record of 0 or more), per
  // target organ and for all chemicals, into `ahq_risk`. Returns 0, or 1 after its message.
  int write_person_values(mysqlpp::Connection& results, mysqlpp::Connection& micro);

  // The sums of those values over the aggregate source groups (a 0 for all ids of its kind), those
  // above 0, into `ahq_risk`, for the persons of `ahq`. Returns 0, or 1 after its message.
  int write_aggregates();

 private:
  const MetricsGenerator& run_;
  mysqlpp::Connection& metrics_;
  WorkTables work_;
  bool all_persons_written_ = true;  // false when the table refused a person's `ahq` row
};

}  // namespace quav::noncancer
