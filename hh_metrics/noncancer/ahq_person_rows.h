// The `ahq` rows of the Ombrel annual hazard: one per chosen person, from the `per_results` row
// of the first year and source group, in loop order, in which the person is chosen and has one.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

namespace quav::noncancer {

// Inserts the row of every person of the work table `nc_first` (person, `per_results` record,
// year and group order) with one statement, `gender` and `race` being the column expressions of
// the person's gender and race; `per_results` is that table's name as `micro_db` spells it. When the table refuses a row (an age or home sector it cannot
// hold, under strict mode), the persons are written one at a time in loop order: a refused row
// is reported with "Error writing peron# " and the person is written from its next group whose
// row the table takes; `nc_first` then names the group each written row came from, and
// `all_written` becomes false when a person has no row. Returns 0, or 1 after its message (a
// failure that is no refused row, such as a lost connection).
int write_person_rows(mysqlpp::Connection& metrics, const std::string& micro_db,
                      const std::string& per_results, const std::string& gender,
                      const std::string& race, bool& all_written);

}  // namespace quav::noncancer
