// The temporary population tables of the Ombrel noncancer chain and the people counts read back.
#include "population_tables.h"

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
const PopulationTexts kRankingTotals = {"Error obtaining count of temporary population table. ",
                                        "Error reading list of sectors; ", "No sectors found.",
                                        "Error saving Ombrel population to database."};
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
                                 ranking ? kRankingTotals : kHazardBinTotals);
}

int MetricsGenerator::fill_ombrel_agebin_population_nc(mysqlpp::Connection& metrics,
                                                       mysqlpp::Connection& population,
                                                       bool ranking) {
  return ensure_population_table(*this, metrics, population,
                                 {"_nc", "NC", genders_nc, races_nc, &age_bins_nc, true},
                                 ranking ? kRankingAgebins : kHazardBinAgebins);
}

namespace noncancer {

void StoredPopulations::load(mysqlpp::Connection& metrics, bool agebins) {
  agebins_ = agebins;
  rows_.clear();
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult rows = store_statement(
      query, agebins ? "select agebin_num, sector, gender, RaceID, population from "
                       "ombrel_pop_agebin_nc"
                     : "select 0, sector, gender, RaceID, population from ombrel_pop_nc");
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    rows_.emplace(std::make_tuple(int_of(rows[i][0], "agebin_num"), int_of(rows[i][1], "sector"),
                                  text_of(rows[i][2]), int_of(rows[i][3], "RaceID")),
                  int_of(rows[i][4], "population"));
  }
}

long long StoredPopulations::population(int agebin, int sector, const std::string& gender,
                                        int race) const {
  const auto row =
      rows_.find(std::make_tuple(agebins_ ? agebin : 0, sector, stored_gender(gender), race));
  if (row != rows_.end()) return row->second;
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
