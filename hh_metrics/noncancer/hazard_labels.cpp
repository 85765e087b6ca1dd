// The texts of the noncancer `metrics` rows that the annual hazard drivers set for every
// calculator of their chain: the race, gender and chemical parts of the descriptions, the
// statistic labels, the units and description of row 2, and the list columns; and the start the
// two drivers share. The wording says HQ whenever single chemicals are asked for, even when sums
// are asked for too, else HI.
#include <iostream>

#include "annual_steps.h"
#include "control_readers.h"
#include "description_labels.h"
#include "metrics_generator.h"
#include "metric_driver.h"

namespace quav {

namespace {

// "mean", "max", or the percentile followed by "th%"; then the HQ or HI word.
std::string statistic_label(const std::string& percentile, bool hq) {
  std::string label = percentile == "mean" || percentile == "max" ? percentile : percentile + "th%";
  return label + (hq ? " HQ value" : " HI value");
}

}  // namespace

int MetricsGenerator::set_hazard_labels(mysqlpp::Connection& metrics, std::string& description) {
  const bool hq = aggregate_none;

  describe_genders(sum_genders_nc, gender_choice_nc, gender_description);
  if (describe_races(metrics, sum_races_nc, race_choice_nc, parse_whole_number(race_choice_nc),
                     race_description) != 0) {
    return 1;
  }

  chemical_description.clear();
  if (aggregate_none) chemical_description = "each chemical";
  if (aggregate_all) chemical_description += ", cumulative all chemicals";
  if (aggregate_organ) chemical_description += ", cumulative target organ/system-specific";

  statistic_label_l = statistic_label(percentile_l, hq);
  statistic_label_nc = statistic_label(percentile_nc, hq);
  metric_units = hq ? "chronic HQ per yr exposure" : "chronic HI per yr exposure";
  metric_description = std::string("chronic noncancer ") + (hq ? "HQ" : "HI") +
                       " per modeled individual resulting from one year of inhalation exposure";
  description = metrics_row_description(*this, "");

  metric_genders = sum_genders_nc ? " " : joined(genders_nc);
  std::vector<std::string> races;
  for (int r : races_nc) races.push_back(std::to_string(r));
  metric_races = sum_races_nc ? " " : joined(races);
  metric_chemicals = " ";
  if (aggregate_none) {
    std::vector<std::string> cas;
    for (const ChemicalRecord& c : chemical_list) {
      if (c.isNoncancer) cas.push_back(c.CAS());
    }
    metric_chemicals = joined(cas);
  }
  return 0;
}

int MetricsGenerator::start_annual_hazard(mysqlpp::Connection& metrics, std::string& description,
                                          const std::vector<MetricTable>& tables) {
  std::cerr << "Calculating AHQ" << std::endl;
  if (set_hazard_labels(metrics, description) != 0) return 1;
  return create_tables(metrics, tables,
                       "Failure creating annual noncancer risk tables in output database. ");
}

}  // namespace quav
