// Metric 5, the risk bin frequency (table `rbf`): per year, group, chemical group, gender and race,
// the people of the group's home sectors counted into the seven cancer risk bins by the sectors'
// lifetime risks, for the Ombrel and the Pondrel model.
#include <iostream>
#include <set>

#include "cancer_common.h"
#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

namespace {

const char* const kWriteFailure = "Error writing to rbf file in risk metrics database. ";

void start(MetricsGenerator& run, std::string& description) {
  std::cerr << "Calculating RBF" << std::endl;
  run.metric_units = "# people";
  run.metric_description =
      "risk bin frequency counts - population count per user-specified risk bin due to excess "
      "individual lifetime cancer risk resulting from lifetime inhalation exposure";
  description = cancer::cancer_description(run, run.percentile_label_c + "; ");
}

}  // namespace

int MetricsGenerator::rbf_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  std::string description;
  start(*this, description);
  if (cancer::create_output_table(metrics, rbf_table({false, false}),
                                  "Error creating rbf table in risk metrics database. ") != 0) {
    return 1;
  }
  const cancer::PopulationTexts texts = {"Error retrieving number of records in ombrel_pop_c; ",
                                         "Error reading sectors from risk metrics database. ",
                                         "No sectors found in risk metrics database. ",
                                         "Error saving Ombrel population to database."};
  if (int status = cancer::ensure_sector_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  const KeyPositions positions = cancer::dimension_positions(dims);
  std::set<int> groups;
  if (cancer::groups_with_sectors(metrics, dims, groups) != 0) return 1;
  const int status = cancer::write_by_year(
      *this, metrics, rbf_table({false, false}), kWriteFailure,
      [&](int year, cancer::YearOutput& out, std::string& failure) {
        // The lifetime risk of each home sector with its people (a sector without people, or
        // without a stored population, counts for no one), by the key of lcr.
        cancer::YearCounts counts;
        failure = "Error reading lcr file for year " + std::to_string(year) + "; ";
        cancer::count_rows(metrics,
                           cancer::ombrel_risks_with_people(out.quoting, year, nullptr, ""),
                           positions, -1, risk_bins_c, counts);
        cancer::add_bin_rows(out, dims, year, groups, false, {-1}, counts);
      });
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 5, "rbf", description,
                           "Failure writing metadata for risk metric #5 to output database. ");
  return 0;
}

int MetricsGenerator::rbf_pondrel(mysqlpp::Connection& metrics) {
  std::string description;
  start(*this, description);
  if (cancer::create_output_table(metrics, rbf_table({true, false}),
                                  "Error creating rbf table in risk metrics database. ") != 0) {
    return 1;
  }

  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, false);
  const KeyPositions positions = cancer::dimension_positions(dims);
  cancer::SectorPeopleLookup people = cancer::pondrel_people(*this, dims);
  const int status = cancer::write_by_year(
      *this, metrics, rbf_table({true, false}), kWriteFailure,
      [&](int year, cancer::YearOutput& out, std::string& failure) {
        failure = "Error reading list of home sectors from lcr; ";
        const std::set<int> groups = cancer::groups_present(
            metrics, dims,
            "select distinct state_id, county_id, urban_rural_id from lcr where year_num = " +
                std::to_string(year));
        cancer::YearCounts counts;
        failure = "Error reading lcr values; ";
        cancer::for_each_lcr_row(
            metrics,
            "select l.state_id, l.county_id, l.urban_rural_id, l.SourceTypeID, l.chemical_num, "
            "l.woe_id, l.gender, l.RaceID, l.hsect, l.risk_value from lcr l where l.year_num = " +
                std::to_string(year),
            positions, true, false, -1, [&](const cancer::LcrRow& row) {
              const int n = people.of(row.hsect, row.key.gender, row.key.race, out.lookup);
              if (n < 0) return;  // no one behind the sector's persons
              counts[row.key].add(risk_bins_c, row.risk, static_cast<double>(n));
            });
        cancer::add_bin_rows(out, dims, year, groups, true, {-1}, counts);
      });
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 5, "rbf", description,
                           "Failure writing metadata for risk metric #5 to output database. ");
  return 0;
}

}  // namespace quav
