// The temporary population tables of the Ombrel chains.
#include "population_fill.h"

#include <iostream>
#include <optional>

#include "batch_insert.h"
#include "control_readers.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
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
    const mysqlpp::StoreQueryResult count = store_statement(query, "select count(*) from " + name);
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
        store_statement(query, std::string("select hsect from sectors where RType = '") +
                                   table.rtype + "' order by hsect");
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

// The population tables a run's metrics read, each as a statement that reads none of their rows
// but fails, with the server's reason, when the table or one of its columns is missing: without
// them every lookup would fail and every population count as 0.
std::vector<const char*> population_table_probes(const MetricsGenerator& run) {
  const bool cancer_counts = run.calc_rbf || run.calc_prd;
  const bool hazard_counts = run.calc_hbf || run.calc_phd;
  std::vector<const char*> probes;
  if (run.calc_sci || (cancer_counts && run.calc_lcr) ||
      (hazard_counts && (run.calc_pahq || run.calc_hq_l))) {
    probes.push_back("select HSectID, Gender, RaceID, PopCnt from TotPop limit 0");
  }
  if ((cancer_counts && run.calc_lcr_lt) || (hazard_counts && run.calc_hq_lt)) {
    probes.push_back("select AgeBin, MinAge, MaxAge from Ages limit 0");
    probes.push_back("select HSectID, AgeBin, Gender, RaceID, PopCnt from AgePop limit 0");
  }
  return probes;
}

}  // namespace

bool population_database_needed(const MetricsGenerator& run) {
  return ((run.calc_rbf || run.calc_prd) && (run.calc_lcr || run.calc_lcr_lt)) || run.calc_sci ||
         run.calc_hbf || run.calc_phd;
}

int open_population_database(const MetricsGenerator& run, mysqlpp::Connection& results,
                             mysqlpp::Connection& population) {
  std::string name;
  mysqlpp::Query control = results.query();
  if (int status = read_control_chars(control, metrics_keys::kPopulationDatabase, name);
      status != 0) {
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
    for (const char* probe : population_table_probes(run)) {
      mysqlpp::Query query = population.query();
      store_statement(query, probe);
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Failure to open Ombrel population database. " << e.what() << std::endl;
    population.disconnect();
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
