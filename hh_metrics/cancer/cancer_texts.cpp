// The texts of the cancer `metrics` rows: the race, gender and chemical parts that the driver sets
// once for every cancer calculator of the run, and the three column texts.
#include "description_labels.h"
#include "metrics_generator.h"

namespace quav {

namespace {

// A list column of no entries holds a blank.
std::string joined_or_blank(const std::vector<std::string>& texts) {
  const std::string out = joined(texts);
  return out.empty() ? " " : out;
}

}  // namespace

int MetricsGenerator::set_cancer_descriptions(mysqlpp::Connection& metrics) {
  describe_genders(sum_genders_c, gender_choice, gender_description);
  const std::optional<int> race =
      races_c.empty() ? std::nullopt : std::optional<int>(races_c.front());
  if (describe_races(metrics, sum_races_c, race_choice, race, race_description) != 0) return 1;

  chemical_description.clear();
  if (aggregate_none) chemical_description = "each chemical";
  if (aggregate_all) chemical_description += ", cumulative all chemicals";
  if (aggregate_woe) chemical_description += ", cumulative weight of evidence specific";

  metric_units = "CR per year exposure";
  metric_description =
      "excess lifetime cancer risk per modeled individual resulting from one year of inhalation "
      "exposure";
  return 0;
}

void MetricsGenerator::set_cancer_columns() {
  metric_genders = sum_genders_c ? " " : joined_or_blank(genders_c);
  std::vector<std::string> races;
  if (!sum_races_c) {
    for (int r : races_c) races.push_back(std::to_string(r));
  }
  metric_races = joined_or_blank(races);
  std::vector<std::string> cas;
  if (aggregate_none) {
    for (const ChemicalRecord& c : chemical_list) {
      if (c.isCancer) cas.push_back(c.CAS());
    }
  }
  metric_chemicals = joined_or_blank(cas);
}

}  // namespace quav
