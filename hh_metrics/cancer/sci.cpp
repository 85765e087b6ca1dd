// Metric 9, the statistical cancer incidence (table `sci`): per year, group, home sector, gender,
// race and chemical group, the people of the sector times the mean annual risk of its modelled
// persons, per year and over the run's number of exposure years, for the Ombrel and the Pondrel
// model. The mean is taken over every modelled person of the sector, gender and race: a person
// without a risk in the group (none there, or a sum of 0 that the annual table does not keep)
// counts as a risk of 0, so that a group summed over others equals the sum of their incidences.
#include <cstdint>
#include <tuple>
#include <vector>

#include "cancer_dimensions.h"
#include "cancer_metric.h"
#include "cancer_population.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "population_rows.h"
#include "sector_risks.h"
#include "sorted_runs.h"
#include "yearly_rows.h"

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

cancer::CancerMetric sci_metric(const MetricsGenerator& run, bool pondrel) {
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

// `step` with a failure of the sort's work file (made, written or read) named as the sort's.
cancer::YearStep naming_sort_failures(cancer::YearStep step) {
  return [step](int year, cancer::YearOutput& out, std::string& failure) {
    try {
      step(year, out, failure);
    } catch (const SortingFailure&) {
      failure = "Error sorting the incidence rows of year " + std::to_string(year) + "; ";
      throw;
    }
  };
}

// The year's step: reads the annual risks sector by sector and writes, in the order of the rows
// of `sci`, a row for every sector, gender, race (and source type) and chemical group of which a
// person has a risk; `people` gives the sector's population, or below `minimum` for a sector that
// gets no row.
cancer::YearStep incidence_rows(MetricsGenerator& run, mysqlpp::Connection& metrics,
                                const cancer::Dimensions& dims, bool pondrel,
                                cancer::SectorPeopleLookup& people, int minimum) {
  return naming_sort_failures([&run, &metrics, &dims, pondrel, &people, minimum](
                                  int year, cancer::YearOutput& out, std::string& failure) {
    const KeyPositions positions = cancer::dimension_positions(dims);
    // One entry per row of `sci` of the year (10^5 - 10^7), brought into row order in a buffer of
    // fixed size and the disk, and written in that order once the year is read.
    SortedRuns<Incidence, RowOrder> rows(RowOrder{pondrel});
    Incidence row;
    bool open = false;
    // Also the message of a lookup of people.
    failure = "Error reading risk_value; ";
    cancer::for_each_sector_annual_risks(
        metrics, positions, pondrel, year,
        [&](long long hsect, std::vector<cancer::PersonRisk>& risks,
            const cancer::SectorPersons& persons) {
          cancer::group_by_combination(risks);
          for (std::size_t i = 0; i < risks.size(); ++i) {
            const cancer::PersonRisk& r = risks[i];
            if (i == 0 || cancer::combination(r) != cancer::combination(risks[i - 1])) {
              if (open) rows.add(row);
              row = Incidence();
              row.group = r.group;
              row.hsect = hsect;
              row.source = r.source;
              row.chemical = r.chemical;
              row.gender = static_cast<std::int16_t>(r.gender);
              row.race = static_cast<std::int16_t>(r.race);
              row.persons = persons.at({pondrel ? r.group : -1, r.gender, r.race});
              open = true;
            }
            row.sum += r.value;
          }
        });
    if (open) rows.add(row);
    rows.for_each([&](const Incidence& row) {
      const int population = people.of(row.hsect, row.gender, row.race, out.lookup);
      if (population < minimum) return 0;
      const float annual =
          static_cast<float>(static_cast<double>(population) * static_cast<double>(row.sum) /
                             static_cast<double>(row.persons));
      const float years = static_cast<float>(run.stat_incidence_nyrs) * annual;
      MetricRows& written = out.rows;
      written.integer(year);
      if (pondrel) written.integer(row.hsect);
      cancer::add_group_ids(written, dims.groups[row.group]);
      if (pondrel) {
        written.integer(dims.sources[row.source]);
      } else {
        written.integer(row.hsect);
      }
      cancer::add_demography(written, dims, row.gender, row.race, row.chemical);
      written.real(annual);
      written.real(years);
      written.end_row();
      return 0;
    });
  });
}

}  // namespace

int MetricsGenerator::sci_ombrel(mysqlpp::Connection& metrics, mysqlpp::Connection& results) {
  const cancer::CancerMetric metric = sci_metric(*this, false);
  mysqlpp::Connection population(true);
  cancer::CancerSteps steps;
  steps.open = [&] { return open_population_database(*this, results, population); };
  steps.fill = [&] {
    return cancer::ensure_sector_populations(*this, metrics, population,
                                             kRankingPopulationTexts);
  };
  steps.write = [&](const cancer::Dimensions& dims) {
    mysqlpp::Query lookup = population.query();
    // The people of the sector in the population database itself: a sector it does not know gets
    // no row, a sector of 0 people rows of 0.
    cancer::SectorPeopleLookup people(
        dims, [&](int hsect, const std::string& gender, int race, mysqlpp::Query&) {
          return sector_population(gender, race, hsect, lookup);
        });
    return cancer::write_by_year(*this, metrics, metric.table, kWriteFailure,
                                 incidence_rows(*this, metrics, dims, false, people, 0));
  };
  return cancer::write_cancer_metric(*this, metrics, false, metric, steps);
}

int MetricsGenerator::sci_pondrel(mysqlpp::Connection& metrics) {
  const cancer::CancerMetric metric = sci_metric(*this, true);
  cancer::CancerSteps steps;
  steps.write = [&](const cancer::Dimensions& dims) {
    // A sector whose persons stand for no one (or for less than one person) gets no row.
    cancer::SectorPeopleLookup people = cancer::pondrel_people(*this, dims);
    return cancer::write_by_year(*this, metrics, metric.table, kWriteFailure,
                                 incidence_rows(*this, metrics, dims, true, people, 1));
  };
  return cancer::write_cancer_metric(*this, metrics, true, metric, steps);
}

}  // namespace quav
