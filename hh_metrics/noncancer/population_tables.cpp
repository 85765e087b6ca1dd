// The temporary population tables of the Ombrel noncancer chain and the people counts read back.
#include "population_tables.h"

#include <climits>
#include <iostream>

#include "lock_wait.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_fill.h"
#include "result_fields.h"

namespace quav {

namespace {

// The texts the two kinds of calculator report a failed step of the filling with.
const PopulationTexts kHazardBinTotals = {"Error retrieving number of records in ombrel_pop_nc; ",
                                          "Error reading sectors from risk metrics database. ",
                                          "No sectors found in risk metrics database. ",
                                          "Error saving Ombrel population to database. "};
const PopulationTexts kHazardBinAgebins = {
    "Error getting number of records from ombrel_pop_agebin_nc; ",
    "Error reading sectors from risk metrics database. ",
    "No sectors found in risk metrics database. ", nullptr};
const PopulationTexts kRankingAgebins = {
    "Error getting number of records in ombrel_pop_agebin_nc table; ",
    "Error reading list of sectors; ", "No sectors found.", nullptr};

}  // namespace

int MetricsGenerator::fill_ombrel_population_nc(mysqlpp::Connection& metrics,
                                                mysqlpp::Connection& population, bool ranking) {
  return ensure_population_table(*this, metrics, population,
                                 {"_nc", "NC", genders_nc, races_nc, nullptr, true},
                                 ranking ? kRankingPopulationTexts : kHazardBinTotals);
}

int MetricsGenerator::fill_ombrel_agebin_population_nc(mysqlpp::Connection& metrics,
                                                       mysqlpp::Connection& population,
                                                       bool ranking) {
  return ensure_population_table(*this, metrics, population,
                                 {"_nc", "NC", genders_nc, races_nc, &age_bins_nc, true},
                                 ranking ? kRankingAgebins : kHazardBinAgebins);
}

namespace noncancer {

namespace {

constexpr int kAgeBins = 5;
constexpr int kNoRow = INT_MIN;

}  // namespace

void StoredPopulations::load(mysqlpp::Connection& metrics, bool agebins, const KeyPositions& keys) {
  agebins_ = agebins;
  genders_ = keys.gender_count();
  races_ = keys.race_count();
  slots_.clear();
  counts_.clear();
  const std::size_t per_sector = static_cast<std::size_t>(kAgeBins) * genders_ * races_;
  mysqlpp::Query query = metrics.query();
  mysqlpp::UseQueryResult rows = use_statement(
      query, agebins ? "select agebin_num, sector, gender, RaceID, population from "
                       "ombrel_pop_agebin_nc"
                     : "select 0, sector, gender, RaceID, population from ombrel_pop_nc");
  try {
    while (const MYSQL_ROW row = rows.fetch_raw_row()) {
      const unsigned long* lengths = rows.fetch_lengths();
      auto field = [&](int i) { return field_text(row[i], lengths[i]); };
      const int agebin = int_of(field(0), "agebin_num");
      const int sector = int_of(field(1), "sector");
      const FieldText gender_text = field(2);
      const int gender = keys.gender(gender_text ? *gender_text : std::string_view());
      const int race = keys.race(int_of(field(3), "RaceID"));
      const int population = int_of(field(4), "population");
      if (agebin < 0 || agebin >= kAgeBins || gender < 0 || race < 0) continue;  // never asked for
      const auto known = slots_.emplace(sector, static_cast<int>(slots_.size()));
      if (known.second) counts_.resize(counts_.size() + per_sector, kNoRow);
      int& count = counts_[known.first->second * per_sector +
                           (static_cast<std::size_t>(agebin) * genders_ + gender) * races_ + race];
      if (count == kNoRow) count = population;  // the first row of a key counts
    }
  } catch (...) {
    while (rows.fetch_raw_row() != nullptr) {
    }
    throw;
  }
  if (metrics.errnum() != 0) throw mysqlpp::BadQuery(metrics.error(), metrics.errnum());
}

int StoredPopulations::slot(int sector) const {
  const auto found = slots_.find(sector);
  return found == slots_.end() ? -1 : found->second;
}

long long StoredPopulations::population(int agebin, int gender, int race, int slot) const {
  const int bin = agebins_ ? agebin : 0;
  int count = kNoRow;
  if (slot >= 0 && bin >= 0 && bin < kAgeBins && gender >= 0 && race >= 0) {
    count = counts_[static_cast<std::size_t>(slot) * kAgeBins * genders_ * races_ +
                    (static_cast<std::size_t>(bin) * genders_ + gender) * races_ + race];
  }
  if (count != kNoRow) return count;
  if (!agebins_)
    std::cerr << "Failed to find population data in stored temporary table. " << std::endl;
  return -1;
}

int PondrelPopulations::population(int hsect, const std::string& gender, int race) {
  const auto key = std::make_tuple(hsect, gender, race);
  const auto known = known_.find(key);
  if (known != known_.end()) return known->second;
  const int people = run_.pondrel_population(hsect, gender, race, query_);
  known_.emplace(key, people);
  return people;
}

}  // namespace noncancer

}  // namespace quav
