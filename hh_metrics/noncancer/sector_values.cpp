// Reading the hazard of one group's home sectors.
#include "sector_values.h"

#include <algorithm>
#include <climits>

#include "lock_wait.h"
#include "result_fields.h"
#include "result_stream.h"

namespace quav::noncancer {

KeyPositions walk_positions(const std::vector<ResidencyPeriod>& periods,
                            const std::vector<int>& types,
                            const std::vector<AggregationPair>& pairs,
                            const std::vector<std::string>& genders,
                            const std::vector<int>& races) {
  std::vector<std::pair<int, int>> chemical_pairs;
  for (const AggregationPair& p : pairs) chemical_pairs.emplace_back(p.chemical, p.organ);
  KeyPositions keys;
  keys.periods(periods).types(types).pairs(chemical_pairs).genders(genders).races(races);
  return keys;
}

// The rows are not assumed to arrive in the walk's order; `values_` sorts them, so a row's place
// in the result set decides only the order among one sector's values.
void GroupValues::read(mysqlpp::Connection& metrics, const std::string& select,
                       const KeyPositions& keys, const std::vector<int>& sectors) {
  ResultStream rows(metrics, select);
  // At their declared places: the lifetime tables' statements give a constant where they have no
  // residency period or source type.
  const ResultStream::Column percentile = rows.column_at(0, "RP_percentile"),
                             agebin = rows.column_at(1, "agebin_num"),
                             hsect = rows.column_at(2, "hsect"),
                             gender = rows.column_at(3, "gender"),
                             race = rows.column_at(4, "RaceID"),
                             type = rows.column_at(5, "SourceTypeID"),
                             chemical = rows.column_at(6, "chemical_num"),
                             organ = rows.column_at(7, "organ_num"),
                             risk = rows.column_at(8, "risk_value");
  while (rows.next()) {
    // Every field is read as the walk would meet it, before the row is kept or left out.
    const FieldText percentile_text = rows.text(percentile);
    const int agebin_num = rows.whole(agebin);
    const int sector_num = rows.whole(hsect);
    const FieldText gender_text = rows.text(gender);
    const int race_id = rows.whole(race);
    const int type_id = rows.whole(type);
    const int chemical_num = rows.whole(chemical);
    const int organ_num = rows.whole(organ);
    // The value is narrowed to float because GroupValue stores it that way.
    const float value = static_cast<float>(rows.real(risk));
    const long long combination = keys.combination(
        keys.period(percentile_text.value_or(""), agebin_num), keys.type(type_id),
        keys.pair(chemical_num, organ_num), keys.gender(gender_text.value_or("")),
        keys.race(race_id));
    // `sectors` must be ascending for this binary search. For example, with sectors {3, 7, 9},
    // hsect 7 gets position 1, while hsect 8 lands on 9 and its row is dropped.
    const auto sector = std::lower_bound(sectors.begin(), sectors.end(), sector_num);
    // A negative combination is left out, as is a sector missing from the group's list.
    if (combination < 0 || sector == sectors.end() || *sector != sector_num) continue;
    const auto position = static_cast<std::int32_t>(sector - sectors.begin());
    // `cells_` is sorted by (combination, place), and every place is at least INT_MIN, so this
    // finds a combination's first cell. Several cells can share a combination, and the value is
    // then stored once for each. For example, with {(4,0), (4,2), (9,1)}, combination 4 adds the
    // value to cells 0 and 2.
    for (auto cell = std::lower_bound(cells_.begin(), cells_.end(),
                                      std::make_pair(combination, INT_MIN));
         cell != cells_.end() && cell->first == combination; ++cell) {
      values_.add({cell->second, position, value});
    }
  }
}

// Each row's first field is read as an int named "hsect". The order is the statement's own, so
// callers that binary-search the result must ask for it sorted.
std::vector<int> read_sectors(mysqlpp::Connection& metrics, const std::string& select) {
  std::vector<int> sectors;
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, select);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) sectors.push_back(int_of(rows[i][0], "hsect"));
  return sectors;
}

}  // namespace quav::noncancer
