// The texts of the noncancer `metrics` rows that the annual hazard drivers set for every
// calculator of their chain: the race, gender and chemical parts of the descriptions, the
// statistic labels, the units and description of row 2, and the list columns. The wording says
// HQ whenever single chemicals are asked for, even when sums are asked for too, else HI.
#include <cctype>
#include <iostream>

#include "control_readers.h"
#include "metrics_generator.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

bool same_text(std::string a, std::string b) {
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a == b;
}

// "mean", "max", or the percentile followed by "th%"; then the HQ or HI word.
std::string statistic_label(const std::string& percentile, bool hq) {
  std::string label = percentile == "mean" || percentile == "max" ? percentile : percentile + "th%";
  return label + (hq ? " HQ value" : " HI value");
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? "," : "") + texts[i];
  return out;
}

}  // namespace

int MetricsGenerator::set_hazard_labels(mysqlpp::Connection& metrics, std::string& description) {
  const bool hq = aggregate_none;

  if (sum_genders_nc) {
    gender_description = "total genders";
  } else if (same_text(gender_choice_nc, "each")) {
    gender_description = "each gender";
  } else if (same_text(gender_choice_nc, "m")) {
    gender_description = "males";
  } else if (same_text(gender_choice_nc, "f")) {
    gender_description = "females";
  }

  if (sum_races_nc) {
    race_description = "total races";
  } else if (same_text(race_choice_nc, "each")) {
    race_description = "each race";
  } else {
    const std::optional<int> race = parse_whole_number(race_choice_nc);
    try {
      mysqlpp::Query query = metrics.query();
      mysqlpp::StoreQueryResult rows;
      if (race) {
        rows = query.store("Select RaceDesc from Races where RaceID = " + std::to_string(*race) +
                           " order by RType");
      }
      if (!race || rows.num_rows() == 0) {
        std::cerr << "Race not found for RaceID = " << race_choice_nc << std::endl;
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
  if (aggregate_organ) chemical_description += ", cumulative target organ/system-specific";

  statistic_label_l = statistic_label(percentile_l, hq);
  statistic_label_nc = statistic_label(percentile_nc, hq);
  metric_units = hq ? "chronic HQ per yr exposure" : "chronic HI per yr exposure";
  metric_description = std::string("chronic noncancer ") + (hq ? "HQ" : "HI") +
                       " per modeled individual resulting from one year of inhalation exposure";
  description = metric_description + "; " + race_description + "; " + gender_description + "; " +
                chemical_description;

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

}  // namespace quav
