// The temporary population tables of the Ombrel cancer chain.
#include "cancer_population.h"

#include <iostream>

#include "cancer_common.h"
#include "result_fields.h"

namespace quav::cancer {

namespace {

const char* const kCreateSectorTable =
    "create table if not exists ombrel_pop_c (sector int unsigned not null, gender char(1) not "
    "null, RaceID tinyint not null, population int not null, primary key (sector, gender, "
    "RaceID))";
const char* const kCreateAgebinTable =
    "create table if not exists ombrel_pop_agebin_c (agebin_num tinyint unsigned not null, sector "
    "int unsigned not null, gender char(1) not null, RaceID tinyint not null, population int not "
    "null, primary key (agebin_num, sector, gender, RaceID))";

// Creates the table and tells whether it must be filled; 1 after a message.
int needs_filling(mysqlpp::Connection& metrics, const char* create, const std::string& table,
                  const PopulationTexts& texts, bool& empty) {
  try {
    execute(metrics, create);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error creating temporary table in risk metrics database. " << e.what()
              << std::endl;
    return 1;
  }
  try {
    empty = count_of(metrics, "select count(*) from " + table) < 1;
  } catch (const std::exception& e) {
    // Going on with a table that may be empty would count every sector as without people.
    std::cerr << texts.count_failure << e.what() << std::endl;
    return 1;
  }
  return 0;
}

// The cancer home sectors, ascending.
int cancer_sectors(mysqlpp::Connection& metrics, const PopulationTexts& texts,
                   std::vector<int>& sectors) {
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult rows =
        query.store("select hsect from sectors where RType = 'C' order by hsect");
    for (std::size_t i = 0; i < rows.num_rows(); ++i) sectors.push_back(int_of(rows[i][0], "hsect"));
  } catch (const std::exception& e) {
    std::cerr << texts.sectors_failure << e.what() << std::endl;
    return 1;
  }
  if (sectors.empty()) {
    std::cerr << texts.no_sectors << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace

int ensure_sector_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts) {
  bool empty = false;
  if (int status = needs_filling(metrics, kCreateSectorTable, "ombrel_pop_c", texts, empty);
      status != 0 || !empty) {
    return status;
  }
  std::vector<int> sectors;
  if (int status = cancer_sectors(metrics, texts, sectors); status != 0) return status;
  mysqlpp::Query lookup = population.query();
  mysqlpp::Query write = metrics.query();
  for (int sector : sectors) {
    for (const std::string& gender : run.genders_c) {
      for (int race : run.races_c) {
        int people = run.sector_population(gender, race, sector, lookup);
        if (people < 0) people = 0;
        if (run.write_population("_c", gender, race, sector, people, write) != 0) {
          if (texts.write_failure != nullptr) std::cerr << texts.write_failure << std::endl;
          return 1;
        }
      }
    }
  }
  return 0;
}

int ensure_agebin_populations(MetricsGenerator& run, mysqlpp::Connection& metrics,
                              mysqlpp::Connection& population, const PopulationTexts& texts) {
  bool empty = false;
  if (int status =
          needs_filling(metrics, kCreateAgebinTable, "ombrel_pop_agebin_c", texts, empty);
      status != 0 || !empty) {
    return status;
  }
  std::vector<int> sectors;
  if (int status = cancer_sectors(metrics, texts, sectors); status != 0) return status;
  mysqlpp::Query agepop = population.query();
  mysqlpp::Query ages = population.query();
  mysqlpp::Query write = metrics.query();
  for (int sector : sectors) {
    for (const std::string& gender : run.genders_c) {
      for (int race : run.races_c) {
        for (int j = 0; j < AgeBinSet::kBins; ++j) {
          const AgeBin bin = run.age_bins_c.bin(j);
          const int people = run.agebin_population(bin.min_age(), bin.max_age(), gender, race,
                                                   sector, agepop, ages);
          if (people < 0) continue;  // nothing known of this bin: no row
          if (run.write_agebin_population("_c", j, gender, race, sector, people, write) != 0) {
            if (texts.write_failure != nullptr) std::cerr << texts.write_failure << std::endl;
            return 1;
          }
        }
      }
    }
  }
  return 0;
}

}  // namespace quav::cancer
