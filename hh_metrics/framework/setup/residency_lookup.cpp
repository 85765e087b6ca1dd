// The residency periods of the age bins, from the residency percentile database.
#include "residency_lookup.h"

#include "connection_facts.h"
#include "database_names.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

std::string open_residency(mysqlpp::Connection& residency, const DbCredentials& credentials,
                           const std::string& name, const InputDatabase& input, TableNames& found) {
  // No connection is attempted without a name.
  if (name.empty()) return kNoResidencyDatabase;
  std::string refusal;
  try {
    connect_to(residency, credentials, name);
    found = TableNames(residency, input.tables);
    // A connection that opens but lacks the tables gives the refusal of `found`, while a failed
    // connection gives the wrapper's text; both get the same prefix.
    refusal = found.refusal(name);
  } catch (const mysqlpp::Exception& e) {
    refusal = e.what();
  }
  return refusal.empty() ? "" : "Connection to residency percentile database failed. " + refusal;
}

std::string look_up_residency_periods(mysqlpp::Connection& residency, const TableNames& in,
                                      const std::string& percentile, bool start_at_minimum,
                                      const AgeBinSet& bins, const char* kind,
                                      std::vector<ResidencyPeriod>& periods) {
  // One period is appended for each bin, in bin order; the first bin without a row ends the loop,
  // leaving the periods of the earlier bins in `periods`.
  for (int i = 0; i < AgeBinSet::kBins; ++i) {
    const AgeBin bin = bins.bin(i);
    // The lowest age of the bin, or its median age with halves rounded up.
    const float half_duration = static_cast<float>(bin.duration()) * 0.5f;
    // For a bin of ages 11 to 15 (max_age 15, duration 5), the minimum start is 16 - 5 = 11 and
    // the median start is 16 - round_half_up(2.5) = 16 - 3 = 13.
    const int start_age = start_at_minimum ? bin.max_age() + 1 - bin.duration()
                                           : bin.max_age() + 1 - round_half_up(half_duration);
    try {
      mysqlpp::Query query = residency.query();
      const std::string age = std::to_string(start_age);
      // A row matches when its range beg_age to end_age holds the start age; ordering by beg_age,
      // then end_age, decides which of several overlapping rows comes first.
      const mysqlpp::StoreQueryResult rows = store_statement(
          query, "select " + select_list(metrics_inputs::kResidencyPeriods) + " from " +
                     in("res_period") + " where percentile = " +
                     sql_quote(query, percentile) + " and beg_age <= " + age +
                     " and end_age >= " + age + " order by beg_age, end_age");
      if (rows.num_rows() == 0) {
        // The message names the percentile, the start age and the bin's index, so the missing row
        // can be found.
        return "Residency period data not found. res_period" +
               naming_attached_database(residency, " of ") + " has no row with percentile = '" +
               percentile + "' whose ages beg_age to end_age hold age " + age +
               ", the start of age bin #" + std::to_string(i) + " of the " + kind + " age bins.";
      }
      ResidencyPeriod period;
      period.percentile_text = percentile;
      period.agebin_index = i;
      // Only the first matching row's res_per is used.
      period.res_per = int_of(rows[0][0], "res_per");
      period.start_age = start_age;
      periods.push_back(period);
    } catch (const std::exception& e) {
      // A failed read, or a period that holds no number.
      return std::string("Error reading residency period from database. ") + e.what();
    }
  }
  return "";
}

std::string two_residency_databases(mysqlpp::Connection& results, const std::string& cancer,
                                    const std::string& hazard) {
  std::vector<std::string> folded;
  try {
    // The two names are compared as server_compared returns them, so two spellings it returns
    // alike count as one database.
    folded = server_compared(results, {cancer, hazard});
  } catch (const mysqlpp::Exception& e) {
    return std::string("Error comparing the names of the residency percentile databases; ") +
           e.what();
  }
  if (folded[0] == folded[1]) return "";
  return "Two residency percentile databases are named: \"ed database\" is " + cancer +
         " in hh_metrics' control file (the cancer residency periods) and " + hazard +
         " in the control table of the risk results database" +
         naming_attached_database(results, " ") +
         ", copied from hh_risk's control file (the hazard residency periods). Name the same "
         "database in both.";
}

}  // namespace quav
