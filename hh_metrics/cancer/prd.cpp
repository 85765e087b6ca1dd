// Metric 7, the home sectors ranked by lifetime cancer risk (table `prd`): per year, group,
// chemical group, gender and race, the group's home sectors from the lowest lifetime risk up, each
// with its people, its share of the group's people and the running share, for the Ombrel and the
// Pondrel model.
#include <iostream>

#include "cancer_common.h"
#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

namespace {

const char* const kWriteFailure = "Failure writing to prd file in output database. ";

void start(MetricsGenerator& run, std::string& description) {
  std::cerr << "Calculating PRD" << std::endl;
  run.metric_units = "NA";
  run.metric_description =
      "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
      "lifetime inhalation exposure with corresponding population count and cumulative percent "
      "population values";
  description = cancer::cancer_description(run, run.percentile_label_c + "; ");
}

}  // namespace

int MetricsGenerator::prd_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  std::string description;
  start(*this, description);
  if (cancer::create_output_table(metrics, prd_table({false, false}),
                                  "Error creating prd table in risk metrics database. ") != 0) {
    return 1;
  }
  const cancer::PopulationTexts texts = {"Error obtaining count of temporary population table. ",
                                         "Error reading list of sectors; ", "No sectors found.",
                                         "Error saving Ombrel population to database."};
  if (int status = cancer::ensure_sector_populations(*this, metrics, population, texts);
      status != 0) {
    return status;
  }
  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, multi_aggregate_only);
  const KeyPositions positions = cancer::dimension_positions(dims);
  const int status = cancer::write_by_year(
      *this, metrics, prd_table({false, false}), kWriteFailure,
      [&](int year, cancer::YearOutput& out, std::string& failure) {
        // Group by group, by the key of lcr; sectors without people or without a stored
        // population left out.
        failure = "Error reading lcr file for year " + std::to_string(year) + "; ";
        cancer::Rankings rankings(out, dims, year, false);
        for (const SourceGroup& g : dims.groups) {
          cancer::for_each_lcr_row(
              metrics,
              cancer::ombrel_risks_with_people(out.quoting, year, nullptr,
                                               cancer::group_condition(g, false)),
              positions, false, true, -1, [&](const cancer::LcrRow& row) { rankings.add(row); });
          rankings.write();
        }
      });
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 7, "prd", description,
                           "Failure writing metadata for risk metric #7 to output database. ");
  return 0;
}

int MetricsGenerator::prd_pondrel(mysqlpp::Connection& metrics) {
  std::string description;
  start(*this, description);
  if (cancer::create_output_table(metrics, prd_table({true, false}),
                                  "Error creating prd table in risk metrics database. ") != 0) {
    return 1;
  }
  const cancer::Dimensions dims = cancer::cancer_dimensions(*this, false);
  const KeyPositions positions = cancer::dimension_positions(dims);
  cancer::SectorPeopleLookup people = cancer::pondrel_people(*this, dims);
  const int status = cancer::write_by_year(
      *this, metrics, prd_table({true, false}), kWriteFailure,
      [&](int year, cancer::YearOutput& out, std::string& failure) {
        failure = "Error reading lcr file; ";
        cancer::Rankings rankings(out, dims, year, true);
        for (const SourceGroup& g : dims.groups) {
          cancer::for_each_lcr_row(
              metrics,
              "select l.state_id, l.county_id, l.urban_rural_id, l.SourceTypeID, l.chemical_num, "
              "l.woe_id, l.gender, l.RaceID, l.hsect, l.risk_value from lcr l where l.year_num = " +
                  std::to_string(year) + cancer::group_condition(g, true),
              positions, true, false, -1, [&](const cancer::LcrRow& row) { rankings.add(row); });
          // Only an unknown population leaves a sector out; a sector of 0 people is ranked.
          rankings.write([&](const cancer::LcrRow& row) -> long long {
            return people.of(row.hsect, row.key.gender, row.key.race, out.lookup);
          });
        }
      });
  if (status != 0) return status;
  write_cancer_metrics_row(metrics, 7, "prd", description,
                           "Failure writing metadata for risk metric #7 to output database. ");
  return 0;
}

}  // namespace quav
