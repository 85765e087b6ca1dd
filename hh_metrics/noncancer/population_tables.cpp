// The temporary population tables of the Ombrel noncancer chain and the people counts read back.
#include "population_tables.h"

#include <climits>
#include <iostream>

#include "lock_wait.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "population_fill.h"
#include "result_fields.h"
#include "result_stream.h"

namespace quav {

namespace {

// The texts the two kinds of calculator report a failed step of the filling with.
const PopulationTexts kHazardBinTotals = {"Error retrieving number of records in ombrel_pop_nc; ",
                                          "Error reading sectors from risk metrics database. ",
                                          "No sectors found in risk metrics database. ",
                                          "Error saving Ombrel population to database. "};
// The age-bin texts of the hazard-bin calculator; unlike the totals' texts, the fourth is null.
const PopulationTexts kHazardBinAgebins = {
    "Error getting number of records from ombrel_pop_agebin_nc; ",
    "Error reading sectors from risk metrics database. ",
    "No sectors found in risk metrics database. ", nullptr};
// The ranking calculator's texts for the age-bin table; its texts for the totals table are
// kRankingPopulationTexts.
const PopulationTexts kRankingAgebins = {
    "Error getting number of records in ombrel_pop_agebin_nc table; ",
    "Error reading list of sectors; ", "No sectors found.", nullptr};

}  // namespace

int MetricsGenerator::fill_ombrel_population_nc(mysqlpp::Connection& metrics,
                                                mysqlpp::Connection& population, bool ranking) {
  // The totals table passes no age bins (null), so it holds one count per sector, gender and race;
  // `ranking` only picks which messages a failed step reports.
  return ensure_population_table(*this, metrics, population,
                                 {"_nc", "NC", genders_nc, races_nc, nullptr, true},
                                 ranking ? kRankingPopulationTexts : kHazardBinTotals);
}

int MetricsGenerator::fill_ombrel_agebin_population_nc(mysqlpp::Connection& metrics,
                                                       mysqlpp::Connection& population,
                                                       bool ranking) {
  // Same filling as the totals, but with the run's age bins, giving `ombrel_pop_agebin_nc`.
  return ensure_population_table(*this, metrics, population,
                                 {"_nc", "NC", genders_nc, races_nc, &age_bins_nc, true},
                                 ranking ? kRankingAgebins : kHazardBinAgebins);
}

namespace noncancer {

namespace {

// Every sector's block reserves five age bins, even when the table of totals fills only bin 0.
constexpr int kAgeBins = 5;
// Marks a count with no row, apart from a stored population of 0.
constexpr int kNoRow = INT_MIN;

}  // namespace

void StoredPopulations::load(mysqlpp::Connection& metrics, bool agebins, const KeyPositions& keys) {
  agebins_ = agebins;
  genders_ = keys.gender_count();
  races_ = keys.race_count();
  slots_.clear();
  counts_.clear();
  // Counts per sector block; with 2 genders and 3 races, 5 x 2 x 3 = 30 ints per sector.
  const std::size_t per_sector = static_cast<std::size_t>(kAgeBins) * genders_ * races_;
  ResultStream rows(metrics,
                    agebins ? "select agebin_num, sector, gender, RaceID, population from "
                              "ombrel_pop_agebin_nc"
                            : "select 0, sector, gender, RaceID, population from ombrel_pop_nc");
  // The table of totals has the one age bin 0.
  const ResultStream::Column agebin_column = rows.column_at(0, "agebin_num");
  const ResultStream::Column sector_column = rows.column("sector");
  const ResultStream::Column gender_column = rows.column("gender");
  const ResultStream::Column race_column = rows.column("RaceID");
  const ResultStream::Column population_column = rows.column("population");
  while (rows.next()) {
    const int agebin = rows.whole(agebin_column);
    const int sector = rows.whole(sector_column);
    const int gender = keys.gender(rows.text(gender_column).value_or(std::string_view()));
    const int race = keys.race(rows.whole(race_column));
    const int population = rows.whole(population_column);
    // A row is skipped when its gender or race is not a key of the walk or its age bin is outside
    // 0-4; a sector with only such rows gets no slot.
    if (agebin < 0 || agebin >= kAgeBins || gender < 0 || race < 0) continue;  // never asked for
    // Slots are handed out in order of first appearance: the new slot is the map's size before
    // insertion.
    const auto known = slots_.emplace(sector, static_cast<int>(slots_.size()));
    // Each new sector appends a whole block of kNoRow.
    if (known.second) counts_.resize(counts_.size() + per_sector, kNoRow);
    // E.g. slot 2, bin 1, gender 1, race 2 with 2 genders and 3 races: 2 x 30 + (1 x 2 + 1) x 3 +
    // 2 = 71.
    int& count = counts_[known.first->second * per_sector +
                         (static_cast<std::size_t>(agebin) * genders_ + gender) * races_ + race];
    if (count == kNoRow) count = population;  // the first row of a key counts
  }
}

int StoredPopulations::slot(int sector) const {
  const auto found = slots_.find(sector);
  return found == slots_.end() ? -1 : found->second;
}

long long StoredPopulations::population(int agebin, int gender, int race, int slot) const {
  // The totals are stored under bin 0, so any age bin asked of them reads bin 0.
  const int bin = agebins_ ? agebin : 0;
  int count = kNoRow;
  // A slot of -1 from `slot()` or a negative position leaves the count at kNoRow.
  if (slot >= 0 && bin >= 0 && bin < kAgeBins && gender >= 0 && race >= 0) {
    count = counts_[static_cast<std::size_t>(slot) * kAgeBins * genders_ * races_ +
                    (static_cast<std::size_t>(bin) * genders_ + gender) * races_ + race];
  }
  if (count != kNoRow) return count;
  // Only the totals form reports a missing row; the age-bin table leaves out rows with no count.
  if (!agebins_)
    std::cerr << "Failed to find population data in stored temporary table. " << std::endl;
  return -1;
}

int PondrelPopulations::population(int hsect, const std::string& gender, int race) {
  const auto key = std::make_tuple(hsect, gender, race);
  const auto known = known_.find(key);
  // Whatever the run's lookup returned, -1 included, is cached, so each key reaches the server
  // once.
  if (known != known_.end()) return known->second;
  const int people = run_.pondrel_population(hsect, gender, race, query_);
  known_.emplace(key, people);
  return people;
}

}  // namespace noncancer

}  // namespace quav
