// The temporary population tables of the Ombrel noncancer chain and the people counts read back.
#include "population_tables.h"

#include <iostream>

#include "batch_insert.h"
#include "metrics_generator.h"
#include "noncancer_support.h"
#include "reported_statement.h"
#include "result_fields.h"

namespace quav {

namespace {

// The texts the two kinds of calculator report a failed step of the filling with.
struct FillMessages {
  const char* count;
  const char* sectors;
  const char* no_sector;
  const char* write;  // after the message of the row writer; nullptr: none
};

const FillMessages kHazardBinTotals = {"Error retrieving number of records in ombrel_pop_nc; ",
                                       "Error reading sectors from risk metrics database. ",
                                       "No sectors found in risk metrics database. ",
                                       "Error saving Ombrel population to database. "};
const FillMessages kRankingTotals = {"Error obtaining count of temporary population table. ",
                                     "Error reading list of sectors; ", "No sectors found.",
                                     "Error saving Ombrel population to database."};
const FillMessages kHazardBinAgebins = {
    "Error getting number of records from ombrel_pop_agebin_nc; ",
    "Error reading sectors from risk metrics database. ",
    "No sectors found in risk metrics database. ", nullptr};
const FillMessages kRankingAgebins = {
    "Error getting number of records in ombrel_pop_agebin_nc table; ",
    "Error reading list of sectors; ", "No sectors found.", nullptr};

// Creates `table` when missing and tells whether it must be filled (it is empty), reading the
// 'NC' home sectors then. Returns 0, 1 after its message, or -1 when the table is filled already.
int prepare(mysqlpp::Connection& metrics, const std::string& table, const std::string& columns,
            const FillMessages& messages, std::vector<int>& sectors) {
  if (run_reported(metrics, "create table if not exists " + table + " (" + columns,
                   "Error creating temporary table in risk metrics database. ") != 0) {
    return 1;
  }
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult count = query.store("select count(*) from " + table);
    if (int_of(count[0][0], "count(*)") >= 1) return -1;
  } catch (const std::exception& e) {
    // Whether the table is filled cannot be told: going on could count people twice or not at all.
    std::cerr << messages.count << e.what() << std::endl;
    return 1;
  }
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult rows =
        query.store("select hsect from sectors where RType = 'NC' order by hsect");
    for (std::size_t i = 0; i < rows.num_rows(); ++i)
      sectors.push_back(int_of(rows[i][0], "hsect"));
  } catch (const std::exception& e) {
    std::cerr << messages.sectors << e.what() << std::endl;
    return 1;
  }
  if (sectors.empty()) {
    std::cerr << messages.no_sector << std::endl;
    return 1;
  }
  return 0;
}

int failed_write(const FillMessages& messages) {
  if (messages.write != nullptr) std::cerr << messages.write << std::endl;
  return 1;
}

}  // namespace

int MetricsGenerator::fill_ombrel_population_nc(mysqlpp::Connection& metrics,
                                                mysqlpp::Connection& population, bool ranking) {
  const FillMessages& messages = ranking ? kRankingTotals : kHazardBinTotals;
  std::vector<int> sectors;
  const int status = prepare(metrics, "ombrel_pop_nc",
                             "sector int unsigned not null, gender char(1) not null, RaceID "
                             "tinyint not null, population int not null, primary key (sector, "
                             "gender, RaceID))",
                             messages, sectors);
  if (status != 0) return status < 0 ? 0 : status;
  mysqlpp::Query totals = population.query();
  mysqlpp::Query writes = metrics.query();
  WriteTransaction transaction(metrics);
  for (int sector : sectors) {
    for (const std::string& gender : genders_nc) {
      for (int race : races_nc) {
        const int people = sector_population(gender, race, sector, totals);
        if (write_population("_nc", gender, race, sector, people < 0 ? 0 : people, writes) != 0) {
          return failed_write(messages);
        }
      }
    }
  }
  transaction.commit();
  return 0;
}

int MetricsGenerator::fill_ombrel_agebin_population_nc(mysqlpp::Connection& metrics,
                                                       mysqlpp::Connection& population,
                                                       bool ranking) {
  const FillMessages& messages = ranking ? kRankingAgebins : kHazardBinAgebins;
  std::vector<int> sectors;
  const int status = prepare(metrics, "ombrel_pop_agebin_nc",
                             "agebin_num tinyint unsigned not null, sector int unsigned not null, "
                             "gender char(1) not null, RaceID tinyint not null, population int not "
                             "null, primary key (agebin_num, sector, gender, RaceID))",
                             messages, sectors);
  if (status != 0) return status < 0 ? 0 : status;
  mysqlpp::Query agepop = population.query();
  mysqlpp::Query ages = population.query();
  mysqlpp::Query writes = metrics.query();
  WriteTransaction transaction(metrics);
  for (int sector : sectors) {
    for (const std::string& gender : genders_nc) {
      for (int race : races_nc) {
        for (int i = 0; i < AgeBinSet::kBins; ++i) {
          const AgeBin bin = age_bins_nc.bin(i);
          const int people =
              agebin_population(bin.min_age(), bin.max_age(), gender, race, sector, agepop, ages);
          if (people < 0) continue;  // no row: the sector is left out of this age bin
          if (write_agebin_population("_nc", i, gender, race, sector, people, writes) != 0) {
            return failed_write(messages);
          }
        }
      }
    }
  }
  transaction.commit();
  return 0;
}

namespace noncancer {

void StoredPopulations::load(mysqlpp::Connection& metrics, bool agebins) {
  agebins_ = agebins;
  rows_.clear();
  mysqlpp::Query query = metrics.query();
  const mysqlpp::StoreQueryResult rows =
      query.store(agebins ? "select agebin_num, sector, gender, RaceID, population from "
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
  std::string stored = gender;  // a char(1) column gives " " back empty
  while (!stored.empty() && stored.back() == ' ') stored.pop_back();
  const auto row = rows_.find(std::make_tuple(agebins_ ? agebin : 0, sector, stored, race));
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
