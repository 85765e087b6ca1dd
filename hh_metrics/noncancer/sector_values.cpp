// Reading the hazard of one group's home sectors.
#include "sector_values.h"

#include <algorithm>

#include "lock_wait.h"
#include "result_fields.h"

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

void GroupValues::read(mysqlpp::Connection& metrics, const std::string& select,
                       const KeyPositions& keys, const std::vector<int>& sectors) {
  values_.clear();
  mysqlpp::Query query = metrics.query();
  mysqlpp::UseQueryResult rows = use_statement(query, select);
  try {
    while (const MYSQL_ROW row = rows.fetch_raw_row()) {
      const unsigned long* lengths = rows.fetch_lengths();
      auto field = [&](int i) { return field_text(row[i], lengths[i]); };
      const FieldText percentile = field(0);
      const int agebin = int_of(field(1), "agebin_num");
      const int hsect = int_of(field(2), "hsect");
      const FieldText gender = field(3);
      const int race = int_of(field(4), "RaceID");
      const int type = int_of(field(5), "SourceTypeID");
      const int chemical = int_of(field(6), "chemical_num");
      const int organ = int_of(field(7), "organ_num");
      const float value = static_cast<float>(real_field(field(8), "risk_value"));
      const long long combination = keys.combination(
          keys.period(percentile.value_or(""), agebin), keys.type(type), keys.pair(chemical, organ),
          keys.gender(gender.value_or("")), keys.race(race));
      const auto sector = std::lower_bound(sectors.begin(), sectors.end(), hsect);
      if (combination < 0 || sector == sectors.end() || *sector != hsect) continue;
      values_.push_back({combination, static_cast<int>(sector - sectors.begin()), value});
    }
  } catch (...) {
    // The rest of the result is read and dropped, so that the connection can run the statements
    // of the failure's report.
    while (rows.fetch_raw_row() != nullptr) {
    }
    throw;
  }
  if (metrics.errnum() != 0) throw mysqlpp::BadQuery(metrics.error(), metrics.errnum());
  std::stable_sort(values_.begin(), values_.end(), [](const GroupValue& a, const GroupValue& b) {
    return a.combination != b.combination ? a.combination < b.combination : a.sector < b.sector;
  });
}

std::pair<const GroupValue*, const GroupValue*> GroupValues::of(long long combination) const {
  const auto first =
      std::partition_point(values_.begin(), values_.end(),
                           [&](const GroupValue& v) { return v.combination < combination; });
  const auto last = std::partition_point(
      first, values_.end(), [&](const GroupValue& v) { return v.combination == combination; });
  return {values_.data() + (first - values_.begin()), values_.data() + (last - values_.begin())};
}

std::vector<int> read_sectors(mysqlpp::Connection& metrics, const std::string& select) {
  std::vector<int> sectors;
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult rows = store_statement(query, select);
  for (std::size_t i = 0; i < rows.num_rows(); ++i) sectors.push_back(int_of(rows[i][0], "hsect"));
  return sectors;
}

}  // namespace quav::noncancer
