// The gender and race parts of the metrics descriptions, and the list columns.
#include "description_labels.h"

#include <iostream>

#include "control_file.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

void describe_genders(bool summed, const std::string& option, std::string& label) {
  // The summed case wins over any option.
  if (summed) {
    label = "total genders";
  } else if (key_is(option, "each")) {
    label = "each gender";
  } else if (key_is(option, "m")) {
    label = "males";
  } else if (key_is(option, "f")) {
    label = "females";
  }
}

int describe_races(mysqlpp::Connection& metrics, bool summed, const std::string& option,
                   std::optional<int> race, std::string& label) {
  if (summed) {
    label = "total races";
    return 0;
  }
  if (key_is(option, "each")) {
    label = "each race";
    return 0;
  }
  try {
    mysqlpp::Query query = metrics.query();
    mysqlpp::StoreQueryResult rows;
    // The races table is read only when a race number was given. With no race, the code falls
    // through to the same "not found" message as an empty result, which prints the option text.
    if (race) {
      // `races` is keyed by (RType, RaceID), so one RaceID can appear under several RTypes.
      // Ordering by RType makes the first row the one taken.
      rows = store_statement(query, "Select RaceDesc from races where RaceID = " +
                                        std::to_string(*race) + " order by RType");
    }
    if (!race || rows.num_rows() == 0) {
      std::cerr << "Race not found for RaceID = " << option << std::endl;
      return 1;
    }
    label = text_of(rows[0][0]);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error reading RaceDesc from Races file. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  // A comma goes before every text but the first: {"a", "b"} gives "a,b", with no blank.
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? "," : "") + texts[i];
  return out;
}

}  // namespace quav
