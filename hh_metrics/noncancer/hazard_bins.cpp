// The hazard-bin frequencies: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the people of its
// home sectors counted into the seven hazard bins by the hazard of their sector, as the source
// table gives it: hbf, hbf_l, hbf_7_l (metrics 6, 15, 16) for both models, hbf_lt and hbf_7_lt
// (21, 22) for the Ombrel population. Counts are kept in double precision, exact for any number
// of people, and rounded only when written.
#include <functional>
#include <string>
#include <vector>

#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_counts.h"
#include "sector_walk.h"

namespace quav {

namespace {

// The description of the run's hazard-bin metrics.
std::string hazard_bin_description(const MetricsGenerator& run, bool less_than_lifetime) {
  return std::string(
             "hazard bin frequency counts - population count per user-specified hazard bin "
             "due to ") +
         (run.aggregate_none ? "HQ" : "HI") +
         (less_than_lifetime ? " resulting from less-than-lifetime inhalation exposure"
                             : " resulting from inhalation exposure");
}

// Counts every cell's people into the bins. Returns 0, or 1 after its message.
int write_hazard_bins(MetricsGenerator& run, const std::string& output, const std::string& source,
                      int number, mysqlpp::Connection& metrics, noncancer::WalkForm form,
                      const std::function<int()>& fill) {
  const Metric metric = {hazard_bin_table(output, form),
                         number,
                         output,
                         "# people",
                         hazard_bin_description(run, form.by_period),
                         run.statistic_label_l + "; ",
                         "Error creating " + output + " table in risk metrics database. ",
                         "Failure writing metadata for risk metric #" + std::to_string(number) +
                             " to output database. "};
  BinCounts counts;
  const noncancer::CellVisit visit = {
      // A sector with several values gives each an equal share of its people.
      [&](const noncancer::WalkCell&, int, long long people, const std::vector<float>& values) {
        const double share = static_cast<double>(people) / static_cast<double>(values.size());
        for (float v : values) counts.add(run.risk_bins_nc, v, share);
      },
      [&](const noncancer::WalkCell& cell, MetricRows& rows) {
        add_bin_rows(rows, cell.row_key(), counts);
        counts = BinCounts();
      }};
  return noncancer::write_walk_metric(
      run, metrics, source, form, metric, fill,
      "Error writing to " + output + " file in risk metrics database. ", visit);
}

}  // namespace

int MetricsGenerator::hbf_ombrel(const std::string& output, const std::string& source, int metric,
                                 mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  return write_hazard_bins(*this, output, source, metric, metrics, {false, false},
                           [&] { return fill_ombrel_population_nc(metrics, population, false); });
}

int MetricsGenerator::hbf_pondrel(const std::string& output, const std::string& source, int metric,
                                  mysqlpp::Connection& metrics) {
  return write_hazard_bins(*this, output, source, metric, metrics, {true, false}, nullptr);
}

int MetricsGenerator::hbf_lt_ombrel(const std::string& output, const std::string& source,
                                    int metric, mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  return write_hazard_bins(*this, output, source, metric, metrics, {false, true}, [&] {
    return fill_ombrel_agebin_population_nc(metrics, population, false);
  });
}

}  // namespace quav
