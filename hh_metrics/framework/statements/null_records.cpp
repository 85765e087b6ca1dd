// Records of the run's inputs that hold NULL where a metric needs a value.
#include "null_records.h"

#include <iostream>

#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

// The first row's first column names the offending record; a found record and a failed statement
// both give 1, so the caller refuses the step either way.
int refuse_null_record(mysqlpp::Connection& conn, const std::string& select,
                       const std::string& found, const std::string& failure) {
  try {
    mysqlpp::Query query = conn.query();
    const mysqlpp::StoreQueryResult rows = store_statement(query, select);
    // No row means no record holds NULL where the step needs a value.
    if (rows.num_rows() == 0) return 0;
    std::cerr << found << text_of(rows[0][0]) << std::endl;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
  }
  return 1;
}

// `r` is pasted into the SQL text as it stands, so it must be a plain alias; the result is an
// expression, evaluated by the server per row.
std::string risk_record_name(const std::string& r) {
  return "concat('recnum = ', " + r + ".recnum, ' (person = ', " + r +
         ".person_num, ', year = ', " + r + ".year_num, ', chemical = ', " + r +
         ".chemical_num, ')')";
}

ComparedNulls compared_nulls(bool sum_genders, bool sum_races, const std::string& gender,
                             const std::string& race) {
  // With genders summed, only race is compared, so only a NULL race matters and the column named
  // is always RaceID.
  if (sum_genders) return {race + " is null", "'RaceID'"};
  if (sum_races) return {gender + " is null", "'gender'"};
  // Both compared: either NULL is caught, and the if() names gender when gender is NULL, else
  // RaceID.
  return {"(" + gender + " is null or " + race + " is null)",
          "if(" + gender + " is null, 'gender', 'RaceID')"};
}

}  // namespace quav
