// Reading the hazard of one group's home sectors.
#include "sector_values.h"

#include <algorithm>

#include "lock_wait.h"
#include "result_fields.h"

namespace quav::noncancer {

namespace {

// A pair of numbers as one, for a sorted search.
long long pair_number(int chemical, int organ) {
  return static_cast<long long>(chemical) * (1LL << 32) + static_cast<unsigned int>(organ);
}

// The position of `value` among `values`, or -1.
template <typename T, typename V>
int position_of(const std::vector<T>& values, const V& value) {
  const auto found = std::find(values.begin(), values.end(), value);
  return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

// Appends `value` when it is not in `values` yet.
template <typename T>
void add_once(std::vector<T>& values, const T& value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

// A text field of a raw row, without the trailing blanks a char column drops (stored_gender).
std::string_view stored_text(FieldText field) {
  std::string_view text = field ? *field : std::string_view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

WalkKeys::WalkKeys(const std::vector<ResidencyPeriod>& periods, const std::vector<int>& types,
                   const std::vector<AggregationPair>& pairs,
                   const std::vector<std::string>& genders, const std::vector<int>& races) {
  for (const ResidencyPeriod& r : periods) add_once(periods_, {r.percentile(), r.agebin_index});
  for (int t : types) add_once(types_, t);
  for (const AggregationPair& p : pairs) {
    const long long number = pair_number(p.chemical, p.organ);
    if (std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& known) {
          return known.first == number;
        }) == pairs_.end()) {
      pairs_.push_back({number, static_cast<int>(pairs_.size())});
    }
  }
  std::sort(pairs_.begin(), pairs_.end());
  for (const std::string& g : genders) add_once(genders_, stored_gender(g));
  for (int r : races) add_once(races_, r);
}

int WalkKeys::period(std::string_view percentile, int agebin) const {
  for (std::size_t i = 0; i < periods_.size(); ++i) {
    if (periods_[i].second == agebin && periods_[i].first == percentile) return static_cast<int>(i);
  }
  return -1;
}

int WalkKeys::type(int id) const { return position_of(types_, id); }

int WalkKeys::pair(int chemical, int organ) const {
  const long long number = pair_number(chemical, organ);
  const auto found = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(number, -1));
  return found != pairs_.end() && found->first == number ? found->second : -1;
}

int WalkKeys::gender(std::string_view stored) const { return position_of(genders_, stored); }

int WalkKeys::race(int id) const { return position_of(races_, id); }

long long WalkKeys::combination(int period, int type, int pair, int gender, int race) const {
  if (period < 0 || type < 0 || pair < 0 || gender < 0 || race < 0) return -1;
  long long number = period;
  number = number * static_cast<long long>(types_.size()) + type;
  number = number * static_cast<long long>(pairs_.size()) + pair;
  number = number * static_cast<long long>(genders_.size()) + gender;
  return number * static_cast<long long>(races_.size()) + race;
}

void GroupValues::read(mysqlpp::Connection& metrics, const std::string& select,
                       const WalkKeys& keys, const std::vector<int>& sectors) {
  values_.clear();
  mysqlpp::Query query = metrics.query();
  mysqlpp::UseQueryResult rows = use_statement(query, select);
  try {
    while (const MYSQL_ROW row = rows.fetch_raw_row()) {
      const unsigned long* lengths = rows.fetch_lengths();
      auto field = [&](int i) { return field_text(row[i], lengths[i]); };
      const std::string_view percentile = stored_text(field(0));
      const int agebin = int_of(field(1), "agebin_num");
      const int hsect = int_of(field(2), "hsect");
      const std::string_view gender = stored_text(field(3));
      const int race = int_of(field(4), "RaceID");
      const int type = int_of(field(5), "SourceTypeID");
      const int chemical = int_of(field(6), "chemical_num");
      const int organ = int_of(field(7), "organ_num");
      const float value = static_cast<float>(real_field(field(8), "risk_value"));
      const long long combination =
          keys.combination(keys.period(percentile, agebin), keys.type(type),
                           keys.pair(chemical, organ), keys.gender(gender), keys.race(race));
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
