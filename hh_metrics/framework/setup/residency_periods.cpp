// Residency periods of the age bins, as the run keeps them. A hazard period of no years has no
// average (it would divide by zero): it is kept, so that the hazard-bin counts give its cells
// their rows of no people, but has no value of its own; a cancer period of 0 years is a sum over
// no years, a risk of 0. A negative period is left out of both.
#include <iostream>

#include "metrics_generator.h"
#include "residency_lookup.h"

namespace quav {

int MetricsGenerator::residency_periods(mysqlpp::Connection& residency,
                                        const std::string& percentile, bool start_at_minimum,
                                        const AgeBinSet& bins, const char* kind,
                                        bool periods_of_no_years,
                                        std::vector<ResidencyPeriod>& periods, std::string& label) {
  std::vector<ResidencyPeriod> found;
  if (const std::string refusal = look_up_residency_periods(
          residency, input_tables.residency, percentile, start_at_minimum, bins, kind, found);
      !refusal.empty()) {
    std::cerr << refusal << std::endl;
    return 1;
  }
  for (const ResidencyPeriod& period : found) {
    if (period.res_per < (periods_of_no_years ? 0 : 1)) {
      std::cerr << "Residency period of " << period.res_per
                << " years for RP_percentile = " << percentile
                << ", agebin_num = " << period.agebin_index << " of the " << kind
                << " age bins is shorter than one year";
      // Only a negative period is left out; one of 0 years is kept, without a value of its own.
      if (period.res_per < 0) {
        std::cerr << "; it is skipped." << std::endl;
      } else {
        std::cerr << ": it has no hazard average, so hq_lt and max7hq_lt have no row for it and "
                     "phd_lt and phd_7_lt rank no sector for it, while hbf_lt and hbf_7_lt write "
                     "its rows, of 0 people."
                  << std::endl;
      }
    }
    if (period.res_per >= 0) periods.push_back(period);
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
