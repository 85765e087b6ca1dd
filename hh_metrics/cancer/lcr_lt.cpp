// Metric 10, the less-than-lifetime cancer risk of the Ombrel model (table `lcr_lt`): the age-bin
// values of each home sector, as for the lifetime risk, summed over the years of every residency
// period of the run from its start age.
#include <iostream>

#include "batch_insert.h"
#include "cancer_common.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "sector_bins.h"
#include "sql_text.h"

namespace quav {

namespace {


}  // namespace

int MetricsGenerator::lcr_lt_ombrel(mysqlpp::Connection& metrics) {
  std::cerr << "Calculating LCR_lt" << std::endl;
  const WindowsBelowAgeZero below_zero(age_bins_c);
  metric_units = "CR per exposure";
  metric_description =
      "excess lifetime cancer risk per constructed individual resulting from less-than-lifetime "
      "residency period";
  const std::string description = cancer::cancer_description(
      *this, res_percentile_label_c + " residency period; " + percentile_label_c + "; " +
                 agebin_label_c + "; ");
  if (cancer::create_output_table(metrics, lcr_table({false, true}),
                                  "Error creating lcr_lt table in risk metrics database. ") != 0) {
    return 1;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  const auto add = [&](const cancer::SectorKey& k, const AgeBinSet& bins, mysqlpp::Query& quoting,
                       BatchInsert& rows) {
    const SourceGroup& g = dims.groups[k.group];
    const PersonValue& c = dims.chemicals[k.chemical];
    const std::string rest =
        std::to_string(k.year) + ", " + std::to_string(g.study_area_id()) + ", " +
        std::to_string(g.facility_id()) + ", " + std::to_string(g.source_type_id()) + ", " +
        std::to_string(k.hsect) + ", " + sql_quote(quoting, dims.genders[k.gender]) + ", " +
        std::to_string(dims.races[k.race]) + ", " + std::to_string(c.number()) + ", " +
        std::to_string(c.age()) + ", ";
    for (const ResidencyPeriod& period : res_periods_c) {
      // Negative: the period does not fit in ages 0 to 69 (counted for the report at the end), or
      // no bin has a value.
      const float risk = bins.window_sum(period.agebin_index, period.start_age, period.res_per,
                                         start_min_c);
      if (risk < 0.0f) continue;
      rows.add("(" + sql_quote(quoting, period.percentile()) + ", " +
               std::to_string(period.agebin_index) + ", " + rest + sql_real(risk) + ")");
    }
  };
  const int status = cancer::write_sector_rows(
      *this, metrics, dims, false,
      "insert into lcr_lt (RP_percentile, agebin_num, year_num, StudyAreaID, FacilityID, "
      "SourceTypeID, hsect, gender, RaceID, chemical_num, woe_id, risk_value) values ",
      add);
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 10, "lcr_lt", description,
                           "Error writing summary for risk metric #10 to output database. ");
  return 0;
}

}  // namespace quav
