// The run object of hh_metrics: its construction, the run, and the highest window average that
// the noncancer calculators ask of the hazard age bins.
#include "metrics_generator.h"

#include <iostream>

namespace quav {

MetricsGenerator::MetricsGenerator(const DbCredentials& credentials) : credentials_(credentials) {}

int MetricsGenerator::run(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                          mysqlpp::Connection& chem_props) {
  // The client library crashes on a statement over a connection that was never made, and each of
  // the three is made only by its own control-file line.
  const struct {
    mysqlpp::Connection& conn;
    const char* missing;
  } needed[] = {
      {metrics,
       "No risk metrics database is open: the control file needs a "
       "\"risk metrics database\" line."},
      {results, kNoResultsDatabase},
      {chem_props, kNoChemicalProperties},
  };
  for (const auto& n : needed) {
    if (!n.conn.connected()) {
      std::cerr << n.missing << std::endl;
      return 1;
    }
  }
  if (int status = setup(results, metrics, chem_props); status != 0) return status;
  return calculate(results, metrics, chem_props);
}

float MetricsGenerator::max_window_average(int start_age, int span, int window) {
  float best = -999.0f;
  if (span < window) return best;
  for (int s = start_age; s <= start_age + span - window; ++s) {
    int first_age = s;
    const float average =
        age_bins_nc.window_average(age_bins_nc.bin_for_age(s), first_age, window, true);
    if (average > best) best = average;
  }
  return best;
}

}  // namespace quav
