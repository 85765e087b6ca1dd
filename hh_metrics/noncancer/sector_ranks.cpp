// The ranked home sectors: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the sectors with
// people and a hazard in the source table, ranked by that hazard (rank 1 the lowest), with their
// people, their share of the group's people and the running share in rank order: phd, phd_l,
// phd_7_l (metrics 8, 17, 18) for both models, phd_lt and phd_7_lt (23, 24) for the Ombrel
// population. Equal hazards keep the order of the sectors' numbers. People are counted exactly and
// written as whole numbers; a group without people has shares of 0.
#include <functional>
#include <iostream>

#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_counts.h"
#include "sector_walk.h"

namespace quav {

namespace {

// The group's sectors, admitted in the order of their numbers, and their people.
struct Ranking {
  std::vector<RankedSector> sectors;

  void admit(float value, int hsect, long long people) {
    RankedSector s;
    s.value = value;
    s.hsect = hsect;
    s.people = people;
    sectors.push_back(s);
  }

  // Ranks the sectors (stably, by hazard) and hands each to `row` in rank order.
  void write(const std::function<void(const RankedSector&)>& row) {
    rank_sectors(sectors, ShareDivision::kDouble);
    for (const RankedSector& s : sectors) row(s);
  }
};

// The first value of a sector; the others are reported.
float first_value(const std::vector<float>& values, const std::string& duplicate_note) {
  if (values.size() > 1)
    std::cerr << duplicate_note << std::endl << "Using 1st value only. " << std::endl;
  return values.front();
}

std::string ranking_texts(MetricsGenerator& run) {
  run.metric_units = "NA";
  run.metric_description =
      std::string("list of home sectors sorted by user-specified % annual inhalation ") +
      (run.aggregate_none ? "HQ " : "HI ") +
      "with corresponding population count and cumulative percent population values";
  return run.metric_description + "; " + run.statistic_label_l + "; " + run.race_description +
         "; " + run.gender_description + "; " + run.chemical_description;
}

// What a sector with several values is reported with.
std::string duplicate_note(const noncancer::WalkGroup& w, int hsect, bool pondrel) {
  return "Found more than 1 lifetime hazard quotient value for hsect = " + std::to_string(hsect) +
         " and gender = " + *w.gender +
         (pondrel ? " and chemical_num = " + std::to_string(w.pair.chemical) +
                        " and organ_num = " + std::to_string(w.pair.organ)
                  : " and RaceID = " + std::to_string(w.race) +
                        " and chemical_num = " + std::to_string(w.pair.chemical));
}

// The values of a ranked row after its group's keys, in the order of the table's columns.
void add_ranked_values(MetricRows& rows, const RankedSector& r, bool pondrel) {
  rows.integer(r.hsect);
  rows.integer(r.people);
  rows.real(r.value);
  rows.real(r.percentage);
  rows.real(r.cum_percentile);
  if (pondrel) rows.real(r.hsect_cum_percentile);
  rows.integer(r.rank);
}

// Ranks every group's sectors. Returns 0, or 1 after its message.
int write_ranked_sectors(MetricsGenerator& run, const std::string& output,
                         const std::string& source, int metric, mysqlpp::Connection& metrics,
                         noncancer::WalkForm form, const std::function<int()>& fill) {
  std::cerr << "Calculating " << output << std::endl;
  const std::string description = ranking_texts(run);
  const noncancer::SectorMetric written = {
      ranked_hazard_table(output, form), metric, description,
      "Failure writing to " + output + " file in output database. "};
  Ranking ranking;
  const noncancer::SectorVisit visit = {
      [&](const noncancer::WalkGroup& w, int hsect, long long people,
          const std::vector<float>& values) {
        ranking.admit(first_value(values, duplicate_note(w, hsect, form.pondrel)), hsect, people);
      },
      [&](const noncancer::WalkGroup& w, MetricRows& rows) {
        ranking.write([&](const RankedSector& r) {
          w.add_keys(rows);
          add_ranked_values(rows, r, form.pondrel);
          rows.end_row();
        });
        ranking = Ranking();
      }};
  return noncancer::write_sector_metric(run, metrics, source, form, written, fill, visit);
}

}  // namespace

int MetricsGenerator::phd_ombrel(const std::string& output, const std::string& source, int metric,
                                 mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  return write_ranked_sectors(*this, output, source, metric, metrics, {false, false},
                              [&] { return fill_ombrel_population_nc(metrics, population, true); });
}

int MetricsGenerator::phd_pondrel(const std::string& output, const std::string& source, int metric,
                                  mysqlpp::Connection& metrics) {
  return write_ranked_sectors(*this, output, source, metric, metrics, {true, false},
                              [] { return 0; });
}

int MetricsGenerator::phd_lt_ombrel(const std::string& output, const std::string& source,
                                    int metric, mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  return write_ranked_sectors(*this, output, source, metric, metrics, {false, true}, [&] {
    return fill_ombrel_agebin_population_nc(metrics, population, true);
  });
}

}  // namespace quav
