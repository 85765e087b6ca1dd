// What the population lookups read of the Ombrel population database.
#include "population_reads.h"

#include <iostream>

#include "input_tables.h"
#include "lock_wait.h"
#include "result_fields.h"
#include "sql_text.h"
#include "value_records.h"

namespace quav {

namespace {

// The share of an `Ages` bin (lo to hi, hi already at most 69) that lies in the window A to B, as a
// real quotient stored in single precision.
float window_share(int lo, int hi, int a, int b) {
  const double width = hi - lo + 1;
  if (a > lo && b < hi) return static_cast<float>((b - a + 1) / width);
  if (a > lo) return static_cast<float>((hi - a + 1) / width);
  if (b >= hi) return 1.0f;
  if (b >= lo) return static_cast<float>((b - lo + 1) / width);
  return 0.0f;  // the bin lies above the window
}

// A float holds every whole number up to 2^24; a count beyond it would be cut before the product.
constexpr int kLargestExactFloatCount = 1 << 24;

// The people that a row of `AgePop` of `count` people adds to a window that holds `share` of its
// bin.
int people_in_share(int count, float share) {
  if (share == 1.0f) return count;  // a whole bin adds its count exactly
  if (count <= kLargestExactFloatCount && count >= -kLargestExactFloatCount) {
    // Each row's share is formed in single precision and rounded before the rows are summed.
    const float people = static_cast<float>(count) * share;
    return round_half_up(people);
  }
  // The whole count times the same single-precision share.
  return static_cast<int>(round_count(static_cast<double>(count) * static_cast<double>(share)));
}

// The note on an `Ages` bin that `AgePop` holds no row of for the sector.
void no_bin_rows(int hsect, int bin, Selectors s, const std::string& gender, int race) {
  std::cerr << "No population records found for sector " << hsect
            << (s.gender && s.race ? " and age bin " + std::to_string(bin) : "")
            << selector_text(s, gender, race) << std::endl;
}

}  // namespace

Selectors selectors_of(const std::string& gender, int race) { return {gender != " ", race != 0}; }

std::string selector_condition(mysqlpp::Query& query, Selectors s, const std::string& gender,
                               int race, const char* column) {
  std::string condition;
  if (s.gender) condition += std::string(" and ") + column + " = " + sql_quote(query, gender);
  if (s.race) condition += " and RaceID = " + std::to_string(race);
  return condition;
}

std::string selector_text(Selectors s, const std::string& gender, int race) {
  std::string text;
  if (s.gender) text += " and Gender " + gender;
  if (s.race) text += " and RaceID " + std::to_string(race);
  return text;
}

std::string pondrel_selector_text(Selectors s, const std::string& gender, int race) {
  if (s.gender && s.race) return ", gender " + gender + ", RaceID " + std::to_string(race);
  if (s.gender) return " and gender = " + gender;
  if (s.race) return " and RaceID = " + std::to_string(race);
  return "";
}

std::string ages_statement(const std::string& ages, int lowest_age) {
  return "select " + select_list(metrics_inputs::kAges) + " from " + ages + " where MaxAge >= " +
         std::to_string(lowest_age);
}

std::vector<AgesRow> read_ages(mysqlpp::Query& ages, const std::string& statement) {
  ages.reset();
  const mysqlpp::StoreQueryResult read = store_statement(ages, statement);
  std::vector<AgesRow> rows;
  for (std::size_t i = 0; i < read.num_rows(); ++i) {
    rows.push_back({int_of(read[i][0], "AgeBin"), int_of(read[i][1], "MinAge"),
                    int_of(read[i][2], "MaxAge")});
  }
  return rows;
}

int window_people(const std::vector<AgesRow>& bins, int lowest_age, int highest_age,
                  const WindowSector& who,
                  const std::function<const std::vector<int>*(int bin)>& counts_of) {
  if (bins.empty()) {
    std::cerr << "No Ages records found for age range " << lowest_age << " - " << highest_age
              << std::endl;
    return -1;
  }
  const Selectors s = selectors_of(who.gender, who.race);
  int sum = 0;
  for (const AgesRow& bin : bins) {
    const int hi = bin.hi > 69 ? 69 : bin.hi;  // ages above 69 count as 69
    if (hi < lowest_age) continue;
    const float share = window_share(bin.lo, hi, lowest_age, highest_age);
    const std::vector<int>* counts = counts_of(bin.id);
    if (counts == nullptr || counts->empty()) {
      no_bin_rows(who.hsect, bin.id, s, who.gender, who.race);
      continue;
    }
    for (int count : *counts) sum += people_in_share(count, share);
  }
  return sum;
}

}  // namespace quav
