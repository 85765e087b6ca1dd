// The hazard-bin frequencies: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the people of its
// home sectors counted into the seven hazard bins by the hazard of their sector, as the source
// table gives it: hbf, hbf_l, hbf_7_l (metrics 6, 15, 16) for both models, hbf_lt and hbf_7_lt
// (21, 22) for the Ombrel population. Counts are kept in double precision, exact for any number
// of people, and rounded only when written.
#include <functional>
#include <iostream>

#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_counts.h"
#include "sector_walk.h"

namespace quav {

namespace {

// Sets the texts of the metrics row and returns its description.
std::string hazard_bin_texts(MetricsGenerator& run, bool less_than_lifetime) {
  run.metric_units = "# people";
  run.metric_description =
      std::string(
          "hazard bin frequency counts - population count per user-specified hazard bin "
          "due to ") +
      (run.aggregate_none ? "HQ" : "HI") +
      (less_than_lifetime ? " resulting from less-than-lifetime inhalation exposure"
                          : " resulting from inhalation exposure");
  return run.metric_description + "; " + run.statistic_label_l + "; " + run.race_description +
         "; " + run.gender_description + "; " + run.chemical_description;
}

// Counts every group's people into the bins. Returns 0, or 1 after its message.
int write_hazard_bins(MetricsGenerator& run, const std::string& output, const std::string& source,
                      int metric, mysqlpp::Connection& metrics, noncancer::WalkForm form,
                      const std::function<int()>& fill) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = hazard_bin_texts(run, form.by_period);
  const noncancer::SectorMetric written = {
      hazard_bin_table(output, form), metric, description,
      "Error writing to " + output + " file in risk metrics database. "};
  BinCounts counts;
  const noncancer::SectorVisit visit = {
      // A sector with several values gives each an equal share of its people.
      [&](const noncancer::WalkGroup&, int, long long people, const std::vector<float>& values) {
        const double share = static_cast<double>(people) / static_cast<double>(values.size());
        for (float v : values) counts.add(run.risk_bins_nc, v, share);
      },
      [&](const noncancer::WalkGroup& w, MetricRows& rows) {
        for (int i = 0; i < RiskBinSet::kBins; ++i) {
          w.add_keys(rows);
          rows.integer(i + 1);
          rows.integer(counts.rounded(i));
          rows.end_row();
        }
        counts = BinCounts();
      }};
  return noncancer::write_sector_metric(run, metrics, source, form, written, fill, visit);
}

}  // namespace

int MetricsGenerator::hbf_ombrel(const std::string& output, const std::string& source, int metric,
                                 mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  return write_hazard_bins(*this, output, source, metric, metrics, {false, false},
                           [&] { return fill_ombrel_population_nc(metrics, population, false); });
}

int MetricsGenerator::hbf_pondrel(const std::string& output, const std::string& source, int metric,
                                  mysqlpp::Connection& metrics) {
  return write_hazard_bins(*this, output, source, metric, metrics, {true, false}, [] { return 0; });
}

int MetricsGenerator::hbf_lt_ombrel(const std::string& output, const std::string& source,
                                    int metric, mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  return write_hazard_bins(*this, output, source, metric, metrics, {false, true}, [&] {
    return fill_ombrel_agebin_population_nc(metrics, population, false);
  });
}

}  // namespace quav
