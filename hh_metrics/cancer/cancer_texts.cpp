// The texts of the cancer `metrics` rows: the race, gender and chemical parts that the driver sets
// once for every cancer calculator of the run, the three column texts, and the row itself.
#include <cctype>
#include <iostream>

#include "cancer_common.h"
#include "metrics_generator.h"
#include "metrics_row.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

bool same_text(const std::string& a, const char* b) {
  std::string lower;
  for (char c : a) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == b;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "" : ",") + t;
  return out.empty() ? " " : out;
}

}  // namespace

int MetricsGenerator::set_cancer_descriptions(mysqlpp::Connection& metrics) {
  if (sum_genders_c) {
    gender_description = "total genders";
  } else if (same_text(gender_choice, "each")) {
    gender_description = "each gender";
  } else if (same_text(gender_choice, "m")) {
    gender_description = "males";
  } else if (same_text(gender_choice, "f")) {
    gender_description = "females";
  }

  if (sum_races_c) {
    race_description = "total races";
  } else if (same_text(race_choice, "each")) {
    race_description = "each race";
  } else {
    try {
      mysqlpp::Query query = metrics.query();
      const mysqlpp::StoreQueryResult rows =
          races_c.empty() ? mysqlpp::StoreQueryResult()
                          : query.store("Select RaceDesc from Races where RaceID = " +
                                        std::to_string(races_c.front()) + " order by RType");
      if (rows.num_rows() == 0) {
        std::cerr << "Race not found for RaceID = " << race_choice << std::endl;
        return 1;
      }
      race_description = text_of(rows[0][0]);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << "Error reading RaceDesc from Races file. " << e.what() << std::endl;
      return 1;
    }
  }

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
  metric_genders = sum_genders_c ? " " : joined(genders_c);
  std::vector<std::string> races;
  if (!sum_races_c) {
    for (int r : races_c) races.push_back(std::to_string(r));
  }
  metric_races = joined(races);
  std::vector<std::string> cas;
  if (aggregate_none) {
    for (const ChemicalRecord& c : chemical_list) {
      if (c.isCancer) cas.push_back(c.CAS());
    }
  }
  metric_chemicals = joined(cas);
}

void MetricsGenerator::write_cancer_metrics_row(mysqlpp::Connection& metrics, int number,
                                                const char* tag, const std::string& description,
                                                const char* failure) {
  write_metrics_row(metrics,
                    {number, tag, metric_genders, metric_races, metric_chemicals, metric_units,
                     description},
                    failure);
}

}  // namespace quav
