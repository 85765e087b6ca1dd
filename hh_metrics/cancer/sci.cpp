// Metric 9, the statistical cancer incidence (table `sci`): per year, group, home sector, gender,
// race and chemical group, the people of the sector times the mean annual risk of its modelled
// persons, per year and over the run's number of exposure years, for the Ombrel and the Pondrel
// model. The mean is taken over every modelled person of the sector, gender and race: a person
// without a risk in the group (none there, or a sum of 0 that the annual table does not keep)
// counts as a risk of 0, so that a group summed over others equals the sum of their incidences.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "cancer_dimensions.h"
#include "cancer_population.h"
#include "connection_reserve.h"
#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"
#include "sector_risks.h"
#include "sorted_runs.h"

namespace quav {

namespace {

// The risks of one row of `sci`: group, home sector, source type (-1 for Ombrel), chemical group,
// gender and race, as positions in the dimensions (the sector as its number), with the sum of the
// risks of the sector's persons (in single precision, in the order of the persons), their number,
// and the number of modelled persons of the sector, gender and race.
struct Incidence {
  long long hsect = 0;
  long long persons = 0;
  std::int32_t group = 0;
  std::int32_t source = -1;
  std::int32_t chemical = 0;
  std::int16_t gender = 0;
  std::int16_t race = 0;
  float sum = 0.0f;
};

Metric sci_metric(const MetricsGenerator& run, bool pondrel) {
  return {sci_table(pondrel),
          9,
          "SCI",
          "cancer incidence",
          "statistical cancer incidence estimates based on excess lifetime cancer risk resulting "
          "from inhalation exposure",
          run.exposure_years_label + "; ",
          "Error creating sci table in output database. ",
          "Failure writing metadata for risk metric #9 to output database. "};
}

const char* const kWriteFailure = "Error writing sci to database. ";

// The row order: Ombrel by group, sector, gender, race, chemical group; Pondrel by geography group,
// gender, race, sector, source type, chemical group.
struct RowOrder {
  bool pondrel;
  bool operator()(const Incidence& a, const Incidence& b) const {
    if (pondrel) {
      return std::tie(a.group, a.gender, a.race, a.hsect, a.source, a.chemical) <
             std::tie(b.group, b.gender, b.race, b.hsect, b.source, b.chemical);
    }
    return std::tie(a.group, a.hsect, a.gender, a.race, a.chemical) <
           std::tie(b.group, b.hsect, b.gender, b.race, b.chemical);
  }
};

// One entry per row of `sci` of a year (10^5 - 10^7), brought into row order in a buffer of fixed
// size and the disk, and written in that order once the year is read.
using YearIncidences = SortedRuns<Incidence, RowOrder>;

// The rows of `sci`, year by year: the annual risks read sector by sector, a row for every
// sector, gender, race (and source type) and chemical group of which a person has a risk; `people`
// gives the sector's population, or below `minimum` for a sector that gets no row.
class IncidenceRows {
 public:
  IncidenceRows(MetricsGenerator& run, mysqlpp::Connection& metrics, const cancer::Dimensions& dims,
                bool pondrel, cancer::SectorPeopleLookup& people, int minimum)
      : run_(run),
        metrics_(metrics),
        dims_(dims),
        positions_(cancer::dimension_positions(dims)),
        pondrel_(pondrel),
        people_(people),
        minimum_(minimum) {}

  void write_year(int year, RowsOutput& out) {
    // Also the message of a lookup of people.
    out.reading = "Error reading risk_value; ";
    try {
      YearIncidences incidences(RowOrder{pondrel_});
      cancer::for_each_sector_annual_risks(
          metrics_, positions_, pondrel_, year,
          [&](long long hsect, std::vector<cancer::PersonRisk>& risks,
              const cancer::SectorPersons& persons) {
            add_sector(hsect, risks, persons, incidences);
          });
      incidences.for_each([&](const Incidence& row) {
        write_row(year, row, out);
        return 0;
      });
    } catch (const SortingFailure&) {
      // The sort's work file, made, written or read.
      out.reading = "Error sorting the incidence rows of year " + std::to_string(year) + "; ";
      throw;
    }
  }

 private:
  // An entry for each combination of which a person of the sector has a risk.
  void add_sector(long long hsect, std::vector<cancer::PersonRisk>& risks,
                  const cancer::SectorPersons& persons, YearIncidences& incidences) const {
    cancer::group_by_combination(risks);
    for (std::size_t first = 0; first < risks.size();) {
      const cancer::PersonRisk& r = risks[first];
      Incidence row;
      row.group = r.group;
      row.hsect = hsect;
      row.source = r.source;
      row.chemical = r.chemical;
      row.gender = static_cast<std::int16_t>(r.gender);
      row.race = static_cast<std::int16_t>(r.race);
      row.persons = persons.at({pondrel_ ? r.group : -1, r.gender, r.race});
      std::size_t end = first;
      for (; end < risks.size() && cancer::combination(risks[end]) == cancer::combination(r);
           ++end) {
        row.sum += risks[end].value;
      }
      incidences.add(row);
      first = end;
    }
  }

  void write_row(int year, const Incidence& row, RowsOutput& out) {
    const int population = people_.of(row.hsect, row.gender, row.race, out.lookup);
    if (population < minimum_) return;
    const float annual =
        static_cast<float>(static_cast<double>(population) * static_cast<double>(row.sum) /
                           static_cast<double>(row.persons));
    const float years = static_cast<float>(run_.stat_incidence_nyrs) * annual;
    RowKey key = cancer::row_key(
        dims_, year,
        cancer::DimensionKey{row.group, row.source, row.chemical, row.gender, row.race});
    key.hsect = row.hsect;
    out.rows.key(key);
    out.rows.real("sci_ann", annual);
    out.rows.real("sci_nyrs", years);
    out.rows.end_row();
  }

  MetricsGenerator& run_;
  mysqlpp::Connection& metrics_;
  const cancer::Dimensions& dims_;
  const KeyPositions positions_;
  bool pondrel_;
  cancer::SectorPeopleLookup& people_;
  int minimum_;
};

}  // namespace

int MetricsGenerator::sci_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& results) {
  const Metric metric = sci_metric(*this, false);
  LentConnection population;
  MetricSteps steps;
  steps.open = [&] { return open_population_database(*this, results, population); };
  steps.fill = [&] {
    return cancer::ensure_sector_populations(*this, metrics, population,
                                             kRankingPopulationTexts);
  };
  steps.write = [&] {
    mysqlpp::Query lookup = population->query();
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, false);
    // The people of the sector in the population database itself: a sector it does not know gets
    // no row, a sector of 0 people rows of 0.
    cancer::SectorPeopleLookup people(
        dims, [&](int hsect, const std::string& gender, int race, mysqlpp::Query&) {
          return sector_population(gender, race, hsect, lookup);
        });
    IncidenceRows rows(*this, metrics, dims, false, people, 0);
    return write_rows(*this, metrics, metric.table, RowsConnection::kSecond, {kWriteFailure, ""},
                      [&](RowsOutput& out) {
                        for (int year : year_list) rows.write_year(year, out);
                      });
  };
  return write_metric(*this, metrics, metric, steps);
}

int MetricsGenerator::sci_pondrel(mysqlpp::Connection& metrics) {
  const Metric metric = sci_metric(*this, true);
  MetricSteps steps;
  steps.write = [&] {
    const cancer::Dimensions dims = cancer::metric_dimensions(*this, true);
    // A sector whose persons stand for no one (or for less than one person) gets no row.
    cancer::SectorPeopleLookup people = cancer::pondrel_people(*this, dims);
    IncidenceRows rows(*this, metrics, dims, true, people, 1);
    return write_rows(*this, metrics, metric.table, RowsConnection::kSecond, {kWriteFailure, ""},
                      [&](RowsOutput& out) {
                        for (int year : year_list) rows.write_year(year, out);
                      });
  };
  return write_metric(*this, metrics, metric, steps);
}

}  // namespace quav
