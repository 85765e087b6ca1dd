// The positions a calculator gives the values of a row's key columns: the ids that a statement
// brings, in the order of a table's key and without joins that would make the server sort them,
// are turned into positions in the run's lists, and a combination of positions into one number.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "field_readers.h"
#include "value_records.h"

namespace quav {

// One dimension: a value's position is that of its first entry in the list it was made from, -1
// for a value the list does not hold; the dimension counts every entry of the list.
template <typename Key>
class KeyDimension {
 public:
  void assign(const std::vector<Key>& keys) {
    size_ = static_cast<int>(keys.size());
    entries_.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) entries_.push_back({keys[i], static_cast<int>(i)});
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   entries_.end());
  }

  int find(const Key& key) const {
    const auto found =
        std::lower_bound(entries_.begin(), entries_.end(), key,
                         [](const std::pair<Key, int>& e, const Key& k) { return e.first < k; });
    return found != entries_.end() && found->first == key ? found->second : -1;
  }

  int size() const { return size_; }

 private:
  std::vector<std::pair<Key, int>> entries_;  // sorted by key, each key once at its first position
  int size_ = 0;
};

// The dimensions of a calculation: residency periods (percentile, age bin), source groups (their
// three ids), source types, chemical pairs (chemical_num with woe_id or organ_num), genders and
// races. A dimension that a calculation does not set holds nothing. Texts compare as the server
// compares char(n) texts: trailing blanks aside, and genders also without regard to ASCII letter
// case (gender_key), so that " " (all genders), which a char(1) column gives back as "", is found.
class KeyPositions {
 public:
  KeyPositions& periods(const std::vector<ResidencyPeriod>& periods);
  KeyPositions& groups(const std::vector<SourceGroup>& groups);
  KeyPositions& types(const std::vector<int>& ids);
  KeyPositions& pairs(const std::vector<std::pair<int, int>>& pairs);
  KeyPositions& genders(const std::vector<std::string>& genders);
  KeyPositions& races(const std::vector<int>& ids);

  // The position of a value, or -1 when the calculation does not hold it.
  int period(std::string_view percentile, long long agebin) const;
  int group(long long a, long long f, long long s) const;
  int type(long long id) const;
  int pair(long long first, long long second) const;
  int gender(std::string_view text) const;
  int gender_field(FieldText text) const;  // NULL is no gender
  int race(long long id) const;

  int type_count() const { return types_.size(); }
  int pair_count() const { return pairs_.size(); }
  int gender_count() const { return genders_.size(); }
  int race_count() const { return races_.size(); }

  // The number of a combination of positions, ascending with period, type, pair, gender and race
  // in that order; -1 when a position is -1.
  long long combination(int period, int type, int pair, int gender, int race) const;

 private:
  KeyDimension<std::pair<std::string, long long>> periods_;
  KeyDimension<std::tuple<long long, long long, long long>> groups_;
  KeyDimension<long long> types_;
  KeyDimension<std::pair<long long, long long>> pairs_;
  KeyDimension<std::string> genders_;
  KeyDimension<long long> races_;
};

}  // namespace quav
