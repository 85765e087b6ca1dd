// Records of the run's inputs that hold NULL where a metric needs a value (a risk value, a
// person's gender or race): named and refused, so that no record drops out of a metric unseen.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

namespace quav {

// Runs `select`, which returns one text column naming the first such record, or no row. Returns 0
// when there is none; otherwise prints `found` followed by that name and returns 1. A statement
// that fails prints `failure` and the server's text and returns 1. Each check is a statement over
// the records the step reads; on an input whose column is declared not null the server answers it
// without reading a row.
int refuse_null_record(mysqlpp::Connection& conn, const std::string& select,
                       const std::string& found, const std::string& failure);

// The name of a risk record `r` (alias of the risk table) for a select of refuse_null_record:
// "recnum = 13 (person = 12, year = 2001, chemical = 1)".
std::string risk_record_name(const std::string& r);

// For a select of refuse_null_record over a person's gender and race (the expressions `gender` and
// `race`): the condition that finds a NULL where the options compare the value (not summed), and
// the name of the column that holds it ("gender" or "RaceID"). Call only when one is compared.
struct ComparedNulls {
  std::string condition;
  std::string column;  // an SQL expression giving the name
};
ComparedNulls compared_nulls(bool sum_genders, bool sum_races, const std::string& gender,
                             const std::string& race);

}  // namespace quav
