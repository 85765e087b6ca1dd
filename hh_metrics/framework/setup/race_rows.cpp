// The rows of `Races` that the "race" option names.
#include "race_rows.h"

#include "control_file.h"
#include "control_readers.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav {

std::string look_up_races(mysqlpp::Connection& results, const TableNames& in,
                          const std::string& choice, std::vector<RaceRow>& rows) {
  // Cleared first, so that "all" and every failure leave no rows behind.
  rows.clear();
  if (key_is(choice, "all")) return "";
  const std::string select =
      "select " + select_list(metrics_inputs::kRaces) + " from " + in("Races");
  const bool each = key_is(choice, "each");
  const auto race_id = parse_whole_number(choice);
  std::string not_found = "RaceID not found for " + choice + " from input database. ";
  // A choice that is neither "each" nor a whole number is refused before any query.
  if (!each && !race_id) return not_found;
  try {
    mysqlpp::Query query = results.query();
    const mysqlpp::StoreQueryResult found = store_statement(
        query, each ? select + " order by RaceID"
                    : select + " where RaceID = " + std::to_string(*race_id));
    for (std::size_t i = 0; i < found.num_rows(); ++i) {
      rows.push_back({int_of(found[i][0], "RaceID"), text_of(found[i][1]), text_of(found[i][2])});
      // For a RaceID only the first row found is kept.
      if (!each) break;
    }
  } catch (const std::exception& e) {
    rows.clear();
    return (each ? std::string("Error reading races from input database. ")
                 : "Error reading RaceID " + choice + " from input database. ") +
           e.what();
  }
  // "each" succeeds even for an empty table, but a RaceID with no row gives the not-found message.
  return each || !rows.empty() ? "" : not_found;
}

}  // namespace quav
