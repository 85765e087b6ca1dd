// Metric 3, the lifetime cancer risk of a constructed individual (table `lcr`): per year, group,
// gender, race, home sector and chemical group, the age-bin values of the sector's persons weighted
// by the bins' durations, for the Ombrel and the Pondrel model.
#include <iostream>

#include "batch_insert.h"
#include "cancer_common.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "sector_bins.h"
#include "sql_text.h"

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
  const std::string head = pondrel ? "insert into lcr (year_num, state_id, county_id, "
                                     "urban_rural_id, SourceTypeID, hsect, gender, RaceID, "
                                     "chemical_num, woe_id, risk_value) values "
                                   : "insert into lcr (year_num, hsect, StudyAreaID, FacilityID, "
                                     "SourceTypeID, gender, RaceID, chemical_num, woe_id, "
                                     "risk_value) values ";
  const auto add = [&](const cancer::SectorKey& k, const AgeBinSet& bins, mysqlpp::Query& quoting,
                       BatchInsert& rows) {
    const float lifetime = bins.weighted_sum();
    if (lifetime < 0.0f) return;  // no bin had a value
    const SourceGroup& g = dims.groups[k.group];
    const std::string ids = std::to_string(g.study_area_id()) + ", " +
                            std::to_string(g.facility_id()) + ", " +
                            std::to_string(g.source_type_id());
    const std::string demography = sql_quote(quoting, dims.genders[k.gender]) + ", " +
                                   std::to_string(dims.races[k.race]);
    const PersonValue& c = dims.chemicals[k.chemical];
    const std::string chemical = std::to_string(c.number()) + ", " + std::to_string(c.age());
    if (pondrel) {
      rows.add("(" + std::to_string(k.year) + ", " + ids + ", " +
               std::to_string(dims.sources[k.source]) + ", " + std::to_string(k.hsect) + ", " +
               demography + ", " + chemical + ", " + sql_real(lifetime) + ")");
    } else {
      rows.add("(" + std::to_string(k.year) + ", " + std::to_string(k.hsect) + ", " + ids + ", " +
               demography + ", " + chemical + ", " + sql_real(lifetime) + ")");
    }
  };
  const int status = cancer::write_sector_rows(run, metrics, dims, pondrel, head, add);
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
