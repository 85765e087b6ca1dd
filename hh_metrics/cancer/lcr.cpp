// Metric 3, the lifetime cancer risk of a constructed individual (table `lcr`): per year, group,
// gender, race, home sector and chemical group, the age-bin values of the sector's persons weighted
// by the bins' durations, for the Ombrel and the Pondrel model.
#include <iostream>

#include "cancer_common.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "sector_bins.h"

namespace quav {

namespace {

int lifetime_risk(MetricsGenerator& run, mysqlpp::Connection& metrics, bool pondrel) {
  std::cerr << "Calculating LCR" << std::endl;
  run.metric_units = "CR per lifetime exposure";
  run.metric_description =
      "excess lifetime cancer risk per constructed individual resulting from lifetime inhalation "
      "exposure";
  const std::string description = cancer::cancer_description(
      run, run.percentile_label_c + "; " + run.agebin_label_c + "; ");
  if (cancer::create_output_table(metrics, lcr_table({pondrel, false}),
                                  "Error creating lcr table in risk metrics database. ") != 0) {
    return 1;
  }

  const cancer::Dimensions dims =
      cancer::cancer_dimensions(run, !pondrel && run.multi_aggregate_only);
  const auto add = [&](const cancer::SectorKey& k, const AgeBinSet& bins, MetricRows& rows) {
    const float lifetime = bins.weighted_sum();
    if (lifetime < 0.0f) return;  // no bin had a value
    rows.integer(k.year);
    rows.integer(k.hsect);
    cancer::add_group_ids(rows, dims.groups[k.group]);
    if (pondrel) rows.integer(dims.sources[k.source]);
    cancer::add_demography(rows, dims, k.gender, k.race, k.chemical);
    rows.real(lifetime);
    rows.end_row();
  };
  const int status =
      cancer::write_sector_rows(run, metrics, dims, pondrel, lcr_table({pondrel, false}), add);
  if (status != 0) return status;
  run.write_cancer_metrics_row(metrics, 3, "lcr", description,
                               "Error writing summary for risk metric #3 to output database. ");
  return 0;
}

}  // namespace

int MetricsGenerator::lcr_ombrel(mysqlpp::Connection& metrics) {
  return lifetime_risk(*this, metrics, false);
}

int MetricsGenerator::lcr_pondrel(mysqlpp::Connection& metrics) {
  return lifetime_risk(*this, metrics, true);
}

}  // namespace quav
