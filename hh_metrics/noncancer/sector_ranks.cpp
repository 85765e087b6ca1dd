// The ranked home sectors: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the sectors with
// people and a hazard in the source table, ranked by that hazard (rank 1 the lowest), with their
// people, their share of the group's people and the running share in rank order: phd, phd_l,
// phd_7_l (metrics 8, 17, 18) for both models, phd_lt and phd_7_lt (23, 24) for the Ombrel
// population. Equal hazards keep the order of the sectors' numbers. People are counted exactly and
// written as whole numbers; a group without people has shares of 0.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "metric_driver.h"
#include "metric_tables.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_counts.h"
#include "sector_walk.h"

namespace quav {

namespace {

// The first value of a sector; the others are reported.
float first_value(const std::vector<float>& values, const std::string& duplicate_note) {
  if (values.size() > 1)
    std::cerr << duplicate_note << std::endl << "Using 1st value only. " << std::endl;
  return values.front();
}

// What a sector with several values is reported with.
std::string duplicate_note(const noncancer::WalkCell& w, int hsect, bool pondrel) {
  return "Found more than 1 lifetime hazard quotient value for hsect = " + std::to_string(hsect) +
         " and gender = " + *w.gender +
         (pondrel ? " and chemical_num = " + std::to_string(w.pair.chemical) +
                        " and organ_num = " + std::to_string(w.pair.organ)
                  : " and RaceID = " + std::to_string(w.race) +
                        " and chemical_num = " + std::to_string(w.pair.chemical));
}

// Ranks every cell's sectors. Returns 0, or 1 after its message.
int write_ranked_sectors(MetricsGenerator& run, const std::string& output,
                         const std::string& source, int number, mysqlpp::Connection& metrics,
                         noncancer::WalkForm form, const std::function<int()>& fill) {
  const Metric metric = {
      ranked_hazard_table(output, form),
      number,
      output,
      "NA",
      std::string("list of home sectors sorted by user-specified % annual inhalation ") +
          (run.aggregate_none ? "HQ " : "HI ") +
          "with corresponding population count and cumulative percent population values",
      run.statistic_label_l + "; ",
      "Error creating " + output + " table in risk metrics database. ",
      "Failure writing metadata for risk metric #" + std::to_string(number) +
          " to output database. "};
  // The cell's sectors, admitted in the order of their numbers.
  std::vector<RankedSector> ranking;
  const noncancer::CellVisit visit = {
      [&](const noncancer::WalkCell& w, int hsect, long long people,
          const std::vector<float>& values) {
        RankedSector s;
        s.value = first_value(values, duplicate_note(w, hsect, form.pondrel));
        s.hsect = hsect;
        s.people = people;
        ranking.push_back(s);
      },
      [&](const noncancer::WalkCell& w, MetricRows& rows) {
        rank_sectors(ranking, ShareDivision::kDouble);
        add_ranked_rows(rows, w.row_key(), ranking);
        ranking.clear();
      }};
  return noncancer::write_walk_metric(run, metrics, source, form, metric, fill,
                                      "Failure writing to " + output + " file in output database. ",
                                      visit);
}

}  // namespace

int MetricsGenerator::phd_ombrel(const std::string& output, const std::string& source, int metric,
                                 mysqlpp::Connection& metrics, mysqlpp::Connection& population) {
  return write_ranked_sectors(*this, output, source, metric, metrics, {false, false},
                              [&] { return fill_ombrel_population_nc(metrics, population, true); });
}

int MetricsGenerator::phd_pondrel(const std::string& output, const std::string& source, int metric,
                                  mysqlpp::Connection& metrics) {
  return write_ranked_sectors(*this, output, source, metric, metrics, {true, false}, nullptr);
}

int MetricsGenerator::phd_lt_ombrel(const std::string& output, const std::string& source,
                                    int metric, mysqlpp::Connection& metrics,
                                    mysqlpp::Connection& population) {
  return write_ranked_sectors(*this, output, source, metric, metrics, {false, true}, [&] {
    return fill_ombrel_agebin_population_nc(metrics, population, true);
  });
}

}  // namespace quav
