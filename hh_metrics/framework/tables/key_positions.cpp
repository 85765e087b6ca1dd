// The positions of the values of a calculation's key columns.
#include "key_positions.h"

#include "result_fields.h"

namespace quav {

namespace {

// A char(n) column gives its text back without trailing blanks, and compares it so.
std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

// Each period is keyed by its trimmed percentile and its age bin, in list order, so a period
// listed twice keeps its first position.
KeyPositions& KeyPositions::periods(const std::vector<ResidencyPeriod>& periods) {
  std::vector<std::pair<std::string, long long>> keys;
  for (const ResidencyPeriod& r : periods)
    keys.emplace_back(without_trailing_blanks(r.percentile()), r.agebin_index);
  // assign sorts and removes duplicates; the dimension's size still counts every entry, duplicates
  // included.
  periods_.assign(keys);
  return *this;
}

// The three ids go in study area, facility, source type order; group() must be given them in that
// same order.
KeyPositions& KeyPositions::groups(const std::vector<SourceGroup>& groups) {
  std::vector<std::tuple<long long, long long, long long>> keys;
  for (const SourceGroup& g : groups)
    keys.emplace_back(g.study_area_id(), g.facility_id(), g.source_type_id());
  groups_.assign(keys);
  return *this;
}

// Ids are widened to long long so that values read from a row as long long compare exactly.
KeyPositions& KeyPositions::types(const std::vector<int>& ids) {
  types_.assign(std::vector<long long>(ids.begin(), ids.end()));
  return *this;
}

KeyPositions& KeyPositions::pairs(const std::vector<std::pair<int, int>>& pairs) {
  pairs_.assign(std::vector<std::pair<long long, long long>>(pairs.begin(), pairs.end()));
  return *this;
}

// Codes are normalised with gender_key here and in gender(), so "m" and "M" become one entry whose
// position is the first.
KeyPositions& KeyPositions::genders(const std::vector<std::string>& genders) {
  std::vector<std::string> keys;
  for (const std::string& g : genders) keys.push_back(gender_key(g));
  genders_.assign(keys);
  return *this;
}

KeyPositions& KeyPositions::races(const std::vector<int>& ids) {
  races_.assign(std::vector<long long>(ids.begin(), ids.end()));
  return *this;
}

// The lookup trims the same way as periods(), so "95  " read from a char(4) column finds "95".
int KeyPositions::period(std::string_view percentile, long long agebin) const {
  return periods_.find({std::string(without_trailing_blanks(percentile)), agebin});
}

int KeyPositions::group(long long a, long long f, long long s) const {
  return groups_.find({a, f, s});
}

int KeyPositions::type(long long id) const { return types_.find(id); }

int KeyPositions::pair(long long first, long long second) const {
  return pairs_.find({first, second});
}

int KeyPositions::gender(std::string_view text) const {
  return genders_.find(gender_key(text));
}

// An empty field is NULL, which no gender matches.
int KeyPositions::gender_field(FieldText text) const { return text ? gender(*text) : -1; }

int KeyPositions::race(long long id) const { return races_.find(id); }

// A mixed-radix number with race turning fastest; the period count is no radix, only the outermost
// digit. With 3 types, 2 pairs, 2 genders and 4 races, (1, 2, 1, 0, 3) gives 91.
long long KeyPositions::combination(int period, int type, int pair, int gender, int race) const {
  // Any unknown value yields -1 rather than the number of some other cell.
  if (period < 0 || type < 0 || pair < 0 || gender < 0 || race < 0) return -1;
  long long number = period;
  number = number * types_.size() + type;
  number = number * pairs_.size() + pair;
  number = number * genders_.size() + gender;
  return number * races_.size() + race;
}

}  // namespace quav
