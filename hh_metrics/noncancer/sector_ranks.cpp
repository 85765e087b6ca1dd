// The ranked home sectors: for every group (year, source group, chemical aggregation, gender,
// race; Pondrel also source type; less-than-lifetime also residency period) the sectors with
// people and a hazard in the source table, ranked by that hazard (rank 1 the lowest), with their
// people, their share of the group's people and the running share in rank order: phd, phd_l,
// phd_7_l (metrics 8, 17, 18) for both models, phd_lt and phd_7_lt (23, 24) for the Ombrel
// population. Equal hazards keep the order of the sectors' numbers. People are counted exactly and
// written as whole numbers; a group without people has shares of 0.
#include <algorithm>
#include <functional>
#include <iostream>

#include "metrics_generator.h"
#include "noncancer_support.h"
#include "sector_walk.h"

namespace quav {

namespace {

// A home sector admitted to a group's ranking.
struct RankedSector {
  float value;
  int hsect;
  long long people;
};

// A ranked sector with its share of the group's people, the running share in rank order, the
// running share of the sectors, and its rank.
struct RankedRow {
  const RankedSector* sector;
  float share;
  float running;
  float sector_running;
  int rank;
};

// The group's sectors, admitted in the order of their numbers, and their people.
struct Ranking {
  std::vector<RankedSector> sectors;
  long long total = 0;

  void admit(float value, int hsect, long long people) {
    sectors.push_back({value, hsect, people});
    total += people;
  }

  // Ranks the sectors (stably, by hazard) and hands each to `row` in rank order.
  void write(const std::function<void(const RankedRow&)>& row) {
    std::stable_sort(
        sectors.begin(), sectors.end(),
        [](const RankedSector& a, const RankedSector& b) { return a.value < b.value; });
    const float sector_share = 1.0f / static_cast<float>(std::max<std::size_t>(sectors.size(), 1));
    RankedRow r{};
    for (const RankedSector& s : sectors) {
      r.sector = &s;
      r.share = total > 0
                    ? static_cast<float>(static_cast<double>(s.people) / static_cast<double>(total))
                    : 0.0f;
      r.running += r.share;
      r.sector_running += sector_share;
      ++r.rank;
      row(r);
    }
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
void add_ranked_values(MetricRows& rows, const RankedRow& r, bool pondrel) {
  rows.integer(r.sector->hsect);
  rows.integer(r.sector->people);
  rows.real(r.sector->value);
  rows.real(r.share);
  rows.real(r.running);
  if (pondrel) rows.real(r.sector_running);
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
        ranking.write([&](const RankedRow& r) {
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
