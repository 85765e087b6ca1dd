// Metric 5, the risk bin frequency (table `rbf`): per year, group, chemical group, gender and race,
// the people of the group's home sectors counted into the seven cancer risk bins by the sectors'
// lifetime risks, for the Ombrel and the Pondrel model.
#include <numeric>
#include <string>

#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"

namespace quav {

namespace {

// The one write-failure message shared by the Ombrel and the Pondrel writer.
const char* const kWriteFailure = "Error writing to rbf file in risk metrics database. ";

// Both models share this description and differ only in the table: `pondrel` picks the model's
// variant, and the second flag stays false for the lifetime table (rbf_lt passes {false, true}).
Metric rbf_metric(const MetricsGenerator& run, bool pondrel) {
  return {rbf_table({pondrel, false}),
          5,
          "RBF",
          "# people",
          "risk bin frequency counts - population count per user-specified risk bin due to excess "
          "individual lifetime cancer risk resulting from lifetime inhalation exposure",
          run.percentile_label_c + "; ",
          "Error creating rbf table in risk metrics database. ",
          "Failure writing metadata for risk metric #5 to output database. "};
}

}  // namespace

// Two steps run through write_metric: fill makes sure the Ombrel sector populations exist, then
// write counts people into bins year by year.
int MetricsGenerator::rbf_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  const Metric metric = rbf_metric(*this, false);
  MetricSteps steps;
  steps.fill = [&] {
    const cancer::PopulationTexts texts = {"Error retrieving number of records in ombrel_pop_c; ",
                                           "Error reading sectors from risk metrics database. ",
                                           "No sectors found in risk metrics database. ",
                                           "Error saving Ombrel population to database."};
    // A non-zero status from here stops write_metric before the write step, with one of the four
    // texts above as its message.
    return cancer::ensure_sector_populations(*this, metrics, population, texts);
  };
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, false);
    const KeyPositions positions = cancer::dimension_positions(dims);
    cancer::BinCells cells;
    // The groups with sectors are read once and serve every year; a failure returns 1 before any
    // row is written.
    if (cancer::groups_with_sectors(metrics, dims, cells.groups) != 0) return 1;
    return write_rows(
        *this, metrics, metric.table, RowsConnection::kSecond, {kWriteFailure, ""},
        [&](RowsOutput& out) {
          // The counts start empty each year, so one year's rows never hold another year's people.
          for (int year : year_list) {
            // The lifetime risk of each home sector with its people (a sector without people, or
            // without a stored population, counts for no one), by the key of lcr.
            cancer::YearCounts counts;
            // Set before the read so that a failure names the year, e.g. "Error reading lcr file
            // for year 2005; ".
            out.reading = "Error reading lcr file for year " + std::to_string(year) + "; ";
            // kNone and a null period ask for lifetime risks with no residency period; rbf_lt
            // passes the period's position and the period instead.
            cancer::count_rows(metrics,
                               cancer::ombrel_risks_with_people(out.quoting, year, nullptr, ""),
                               positions, cancer::kNone, risk_bins_c, counts);
            cancer::add_bin_rows(out.rows, dims, year, cells, counts);
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

// No fill step here: the people come from pondrel_people, and the groups are read from lcr year by
// year rather than once.
int MetricsGenerator::rbf_pondrel(mysqlpp::Connection& metrics) {
  const Metric metric = rbf_metric(*this, true);
  MetricSteps steps;
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, true);
    const KeyPositions positions = cancer::dimension_positions(dims);
    cancer::SectorPeopleLookup people = cancer::pondrel_people(*this, dims);
    cancer::BinCells cells;
    // Every source type takes part: with 3 source types, iota makes the positions {0, 1, 2}.
    cells.sources.resize(dims.sources.size());
    std::iota(cells.sources.begin(), cells.sources.end(), 0);
    return write_rows(
        *this, metrics, metric.table, RowsConnection::kSecond, {kWriteFailure, ""},
        [&](RowsOutput& out) {
          for (int year : year_list) {
            const std::string in_year = std::to_string(year);
            // Only groups with rows in lcr for this year get cells, so the set of groups can
            // change from year to year.
            out.reading = "Error reading list of home sectors from lcr; ";
            cells.groups = cancer::groups_present(
                metrics, dims,
                "select distinct state_id, county_id, urban_rural_id from lcr where year_num = " +
                    in_year);
            cancer::YearCounts counts;
            out.reading = "Error reading lcr values; ";
            cancer::for_each_lcr_row(
                metrics,
                "select l.state_id, l.county_id, l.urban_rural_id, l.SourceTypeID, "
                "l.chemical_num, l.woe_id, l.gender, l.RaceID, l.hsect, l.risk_value from lcr l "
                "where l.year_num = " +
                    in_year,
                positions, [&](const cancer::LcrRow& row) {
                  // A negative count means the sector has no people for this gender and race; such
                  // a row adds nothing to any bin.
                  const int n = people.of(row.hsect, row.key.gender, row.key.race, out.lookup);
                  if (n < 0) return;  // no one behind the sector's persons
                  // The sector's people are added to the bin of its risk under the row's dimension
                  // key, as a double.
                  counts[row.key].add(risk_bins_c, row.risk, static_cast<double>(n));
                });
            cancer::add_bin_rows(out.rows, dims, year, cells, counts);
          }
        });
  };
  return write_metric(*this, metrics, metric, steps);
}

}  // namespace quav
