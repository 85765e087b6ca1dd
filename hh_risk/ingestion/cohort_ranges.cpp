// The ranges of ADDresults over which the ingestion run's Monte Carlo loop runs.
#include "cohort_ranges.h"

#include <iostream>
#include <mysql++/mysql++.h>

#include "cohort_fields.h"
#include "cohort_records.h"
#include "db_connect.h"
#include "lock_wait.h"

namespace quav {

// Fills all eight fields of `ranges` from one aggregate row, then checks the time steps against
// kTimeStepSlots. It returns 0, or 1 after printing to std::cerr.
int read_input_ranges(mysqlpp::Connection& in, const std::string& table, InputRanges& ranges) {
  const char* const error = "Error reading min/max Monte Carlo iteration numbers from ingestion "
                            "database. ";
  try {
    require_connected(in);
    mysqlpp::StoreQueryResult result = store_statement(
        in,
        "Select min(real_num), max(real_num), min(time_step), max(time_step), min(VE_num), "
        "max(VE_num), min(chemical_num), max(chemical_num) from " + table);
    // An aggregate over an empty table still returns one row, made of NULLs. So an empty
    // ADDresults is detected by a NULL min(real_num) rather than by the row count.
    if (!result || result.num_rows() == 0 || result[0][0].is_null()) {
      std::cerr << error << "ADDresults holds no rows." << std::endl;
      return 1;
    }
    const mysqlpp::Row& row = result[0];
    // The pointers follow the order of the select list, so column i lands in targets[i]. The loop
    // bound of 8 must match both the list and the select.
    long long* const targets[] = {&ranges.first_iteration, &ranges.last_iteration,
                                  &ranges.first_step,      &ranges.last_step,
                                  &ranges.first_ve,        &ranges.last_ve,
                                  &ranges.first_chemical,  &ranges.last_chemical};
    for (std::size_t i = 0; i < 8; ++i) *targets[i] = field_number<long long>(row[i]);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << error << e.what() << std::endl;
    return 1;
  }
  // Only the two ends are checked, which covers every step between them. With kTimeStepSlots of
  // 201, a range of 0 to 200 passes and a range of 0 to 201 is refused.
  if (ranges.first_step < 0 || ranges.last_step >= kTimeStepSlots) {
    std::cerr << "Time steps of ADDresults run from " << ranges.first_step << " to "
              << ranges.last_step << "; the ingestion run handles time steps 0 to "
              << kTimeStepSlots - 1 << "." << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav
