// Metric 7, the home sectors ranked by lifetime cancer risk (table `prd`): per year, group,
// chemical group, gender and race, the group's home sectors from the lowest lifetime risk up, each
// with its people, its share of the group's people and the running share, for the Ombrel and the
// Pondrel model.
#include <string>

#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

namespace {

const char* const kWriteFailure = "Failure writing to prd file in output database. ";

Metric prd_metric(const MetricsGenerator& run, bool pondrel) {
  return {prd_table({pondrel, false}),
          7,
          "PRD",
          "NA",
          "list of home sectors sorted by excess individual lifetime cancer risk resulting from "
          "lifetime inhalation exposure with corresponding population count and cumulative percent "
          "population values",
          run.percentile_label_c + "; ",
          "Error creating prd table in risk metrics database. ",
          "Failure writing metadata for risk metric #7 to output database. "};
}

}  // namespace

int MetricsGenerator::prd_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  const Metric metric = prd_metric(*this, false);
  MetricSteps steps;
  steps.fill = [&] {
    return cancer::ensure_sector_populations(*this, metrics, population,
                                             kRankingPopulationTexts);
  };
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, false);
    const KeyPositions positions = cancer::dimension_positions(dims);
    return write_rows(
        *this, metrics, metric.table, RowsConnection::kSecond, {kWriteFailure, ""},
        [&](RowsOutput& out) {
          for (int year : year_list) {
            // Group by group, by the key of lcr; sectors without people or without a stored
            // population left out.
            out.reading = "Error reading lcr file for year " + std::to_string(year) + "; ";
            cancer::write_rankings(
                out, dims, year, [&](const SourceGroup& g, cancer::Rankings& rankings) {
                  cancer::for_each_lcr_row(
                      metrics,
                      cancer::ombrel_risks_with_people(out.quoting, year, nullptr,
                                                       cancer::group_condition(g, false)),
                      positions, [&](const cancer::LcrRow& row) { rankings.add(row); });
                });
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

int MetricsGenerator::prd_pondrel(mysqlpp::Connection& metrics) {
  const Metric metric = prd_metric(*this, true);
  MetricSteps steps;
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, true);
    const KeyPositions positions = cancer::dimension_positions(dims);
    cancer::SectorPeopleLookup people = cancer::pondrel_people(*this, dims);
    return write_rows(
        *this, metrics, metric.table, RowsConnection::kSecond, {kWriteFailure, ""},
        [&](RowsOutput& out) {
          // Only an unknown population leaves a sector out; a sector of 0 people is ranked.
          const auto people_of = [&](const cancer::LcrRow& row) -> long long {
            return people.of(row.hsect, row.key.gender, row.key.race, out.lookup);
          };
          for (int year : year_list) {
            out.reading = "Error reading lcr file; ";
            cancer::write_rankings(
                out, dims, year,
                [&](const SourceGroup& g, cancer::Rankings& rankings) {
                  cancer::for_each_lcr_row(
                      metrics,
                      "select l.state_id, l.county_id, l.urban_rural_id, l.SourceTypeID, "
                      "l.chemical_num, l.woe_id, l.gender, l.RaceID, l.hsect, l.risk_value "
                      "from lcr l where l.year_num = " +
                          std::to_string(year) + cancer::group_condition(g, true),
                      positions, [&](const cancer::LcrRow& row) { rankings.add(row); });
                },
                people_of);
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

}  // namespace quav
