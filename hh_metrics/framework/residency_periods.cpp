// Residency periods of the age bins: how long a person who starts in each bin stays at the home
// address, at a chosen residency percentile, from the residency percentile database. A hazard
// period shorter than one year has no average (it would divide by zero), so it is left out here,
// once for every hazard table; a cancer period of 0 years is a sum over no years, a risk of 0,
// and is kept. A negative period is left out of both.
#include <iostream>

#include "connection_facts.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

int MetricsGenerator::residency_periods(mysqlpp::Connection& residency,
                                        const std::string& percentile, bool start_at_minimum,
                                        const AgeBinSet& bins, const char* kind,
                                        bool periods_of_no_years,
                                        std::vector<ResidencyPeriod>& periods, std::string& label) {
  for (int i = 0; i < AgeBinSet::kBins; ++i) {
    const AgeBin bin = bins.bin(i);
    // The lowest age of the bin, or its median age with halves rounded up.
    const float half_duration = static_cast<float>(bin.duration()) * 0.5f;
    const int start_age = start_at_minimum ? bin.max_age() + 1 - bin.duration()
                                           : bin.max_age() + 1 - round_half_up(half_duration);
    try {
      mysqlpp::Query query = residency.query();
      const std::string age = std::to_string(start_age);
      const mysqlpp::StoreQueryResult rows = store_statement(
          query,
          "select res_per from " + input_tables.residency("res_period") +
              " where percentile = " + sql_quote(query, percentile) +
              " and beg_age <= " + age + " and end_age >= " + age + " order by beg_age, end_age");
      if (rows.num_rows() == 0) {
        std::cerr << "Residency period data not found. res_period"
                  << naming_attached_database(residency, " of ")
                  << " has no row with percentile = '" << percentile << "' whose ages beg_age to "
                  << "end_age hold age " << start_age << ", the start of age bin #" << i
                  << " of the " << kind << " age bins." << std::endl;
        return 1;
      }
      ResidencyPeriod period;
      period.percentile_text = percentile;
      period.agebin_index = i;
      period.res_per = int_of(rows[0][0], "res_per");
      period.start_age = start_age;
      if (period.res_per < (periods_of_no_years ? 0 : 1)) {
        std::cerr << "Residency period of " << period.res_per
                  << " years for RP_percentile = " << percentile << ", agebin_num = " << i
                  << " of the " << kind << " age bins is shorter than one year; it is skipped."
                  << std::endl;
        continue;
      }
      periods.push_back(period);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading residency period from database. " << e.what() << std::endl;
      return 1;
    } catch (const FieldError& e) {
      std::cerr << "Error reading residency period from database. " << e.what() << std::endl;
      return 1;
    }
  }
  if (label.size() > 1) label += ", ";
  label += percentile;
  if (percentile != "mean") label += "th%";
  return 0;
}

int MetricsGenerator::residency_periods_cancer(mysqlpp::Connection& residency,
                                               const std::string& percentile,
                                               bool start_at_minimum) {
  return residency_periods(residency, percentile, start_at_minimum, age_bins_c, "cancer", true,
                           res_periods_c, res_percentile_label_c);
}

int MetricsGenerator::residency_periods_hazard(mysqlpp::Connection& residency,
                                               const std::string& percentile,
                                               bool start_at_minimum) {
  return residency_periods(residency, percentile, start_at_minimum, age_bins_nc, "hazard", false,
                           res_periods_nc, res_percentile_label_nc);
}

}  // namespace quav
