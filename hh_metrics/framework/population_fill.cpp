// The temporary population tables of the Ombrel chains.
#include "population_fill.h"

#include <iostream>
#include <optional>

#include "batch_insert.h"
#include "control_readers.h"
#include "db_connect.h"
#include "metrics_generator.h"
#include "reported_statement.h"
#include "result_fields.h"

namespace quav {

namespace {

const char* const kSectorColumns =
    "sector int unsigned not null, gender char(1) not null, RaceID tinyint not null, population "
    "int not null, primary key (sector, gender, RaceID))";
const char* const kAgebinColumns =
    "agebin_num tinyint unsigned not null, sector int unsigned not null, gender char(1) not null, "
    "RaceID tinyint not null, population int not null, primary key (agebin_num, sector, gender, "
    "RaceID))";

// Creates the table when absent and tells whether it must be filled (it is empty), reading the
// chain's home sectors then, ascending. Returns 0, 1 after its message, or -1 when the table is
// filled already.
int prepare(mysqlpp::Connection& metrics, const std::string& name, const PopulationTable& table,
            const PopulationTexts& texts, std::vector<int>& sectors) {
  if (run_reported(metrics,
                   "create table if not exists " + name + " (" +
                       (table.bins ? kAgebinColumns : kSectorColumns),
                   "Error creating temporary table in risk metrics database. ") != 0) {
    return 1;
  }
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult count = query.store("select count(*) from " + name);
    if (count.num_rows() == 0) throw FieldError("the count returned no row");
    if (integer_field(field_text(count[0][0]), "count(*)") >= 1) return -1;
  } catch (const std::exception& e) {
    // Whether the table is filled cannot be told: going on could count people twice or not at all.
    std::cerr << texts.count_failure << e.what() << std::endl;
    return 1;
  }
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult rows =
        query.store(std::string("select hsect from sectors where RType = '") + table.rtype +
                    "' order by hsect");
    for (std::size_t i = 0; i < rows.num_rows(); ++i)
      sectors.push_back(int_of(rows[i][0], "hsect"));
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

int open_population_database(const MetricsGenerator& run, mysqlpp::Connection& results,
                             mysqlpp::Connection& population) {
  std::string name;
  mysqlpp::Query control = results.query();
  if (int status = read_control_chars(control, "ombrel pop database", name); status != 0) {
    return status;
  }
  if (name.empty()) {
    // Attached to no database, every lookup would fail and every population count as 0.
    std::cerr << "Failure to open Ombrel population database. database name not supplied"
              << std::endl;
    return 1;
  }
  try {
    connect_to(population, run.credentials(), name);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure to open Ombrel population database. " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int ensure_population_table(MetricsGenerator& run, mysqlpp::Connection& metrics,
                            mysqlpp::Connection& population, const PopulationTable& table,
                            const PopulationTexts& texts) {
  std::vector<int> sectors;
  const std::string name = (table.bins ? "ombrel_pop_agebin" : "ombrel_pop") + table.suffix;
  if (int status = prepare(metrics, name, table, texts, sectors); status != 0) {
    return status < 0 ? 0 : status;
  }
  mysqlpp::Query totals = population.query();
  mysqlpp::Query ages = population.query();
  mysqlpp::Query writes = metrics.query();
  std::optional<WriteTransaction> transaction;
  if (table.one_transaction) transaction.emplace(metrics);
  const auto failed = [&] {
    if (texts.write_failure != nullptr) std::cerr << texts.write_failure << std::endl;
    return 1;
  };
  for (int sector : sectors) {
    for (const std::string& gender : table.genders) {
      for (int race : table.races) {
        if (table.bins == nullptr) {
          const int people = run.sector_population(gender, race, sector, totals);
          if (run.write_population(table.suffix, gender, race, sector, people < 0 ? 0 : people,
                                   writes) != 0) {
            return failed();
          }
          continue;
        }
        for (int i = 0; i < AgeBinSet::kBins; ++i) {
          const AgeBin bin = table.bins->bin(i);
          const int people = run.agebin_population(bin.min_age(), bin.max_age(), gender, race,
                                                   sector, totals, ages);
          if (people < 0) continue;  // nothing known of this bin: no row
          if (run.write_agebin_population(table.suffix, i, gender, race, sector, people, writes) !=
              0) {
            return failed();
          }
        }
      }
    }
  }
  if (transaction) transaction->commit();
  return 0;
}

}  // namespace quav
