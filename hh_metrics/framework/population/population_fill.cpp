// The temporary population tables of the Ombrel chains.
#include "population_fill.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>

#include "age_bin_people.h"
#include "batch_insert.h"
#include "connection_facts.h"
#include "control_readers.h"
#include "db_connect.h"
#include "input_reads.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "population_failure.h"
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

}  // namespace

std::vector<TableRead> population_tables_by_sector(const MetricsGenerator& run) {
  std::vector<TableRead> tables;
  for (TableRead& read : reads_in(run, metrics_inputs::kPopulation)) {
    const auto& columns = read.columns;
    if (std::find(columns.begin(), columns.end(), metrics_inputs::kPopulationSectorColumn) !=
        columns.end()) {
      tables.push_back(std::move(read));
    }
  }
  return tables;
}

namespace {

// The home sectors of the study: those of the persons in the risk tables (`in` names them as
// their database spells them), ascending. One pass over each table (10^6 - 10^8 rows, 10^3 - 10^5
// sectors).
std::vector<int> study_sectors(mysqlpp::Connection& results, const TableNames& in) {
  mysqlpp::Query query = results.query();
  const mysqlpp::StoreQueryResult rows = store_statement(
      query, "select hsect from " + in("cancer_risk") + " union select hsect from " +
                 in("noncancer_risk") + " order by 1");
  std::vector<int> sectors;
  for (std::size_t i = 0; i < rows.num_rows(); ++i) sectors.push_back(int_of(rows[i][0], "hsect"));
  return sectors;
}

// The home sectors that `table` of the population database holds.
std::set<int> population_sectors(mysqlpp::Connection& population, const std::string& table) {
  mysqlpp::Query query = population.query();
  const mysqlpp::StoreQueryResult rows =
      store_statement(query, "select distinct HSectID from " + table);
  std::set<int> sectors;
  for (std::size_t i = 0; i < rows.num_rows(); ++i) {
    if (!rows[i][0].is_null()) sectors.insert(int_of(rows[i][0], "HSectID"));
  }
  return sectors;
}

// Sectors named in a message, at most; beyond this only their count is given.
constexpr std::size_t kSectorsNamed = 10;

// The head of every message that refuses the population database before the metrics.
const char* const kRefused = "Failure to open Ombrel population database. ";

// The rows of a population table, a home sector at a time: per gender and race its people (0
// where the population database has none), or its people per age bin (no row for a bin of which
// nothing is known).
class PopulationRows {
 public:
  PopulationRows(MetricsGenerator& run, mysqlpp::Connection& metrics,
                 mysqlpp::Connection& population, const PopulationTable& table)
      : run_(run),
        table_(table),
        totals_(population.query()),
        ages_(population.query()),
        writes_(metrics.query()) {
    if (table.bins != nullptr) agebin_people_.emplace(run, *table.bins, totals_, ages_);
  }

  // Returns 0, or the status of a row that could not be written (after its message).
  int write_sector(int sector) {
    for (const std::string& gender : table_.genders) {
      for (int race : table_.races) {
        const int status = table_.bins == nullptr ? write_total(sector, gender, race)
                                                  : write_agebins(sector, gender, race);
        if (status != 0) return status;
      }
    }
    return 0;
  }

 private:
  int write_total(int sector, const std::string& gender, int race) {
    const int people = run_.sector_population(gender, race, sector, totals_);
    return run_.write_population(table_.suffix, gender, race, sector, people < 0 ? 0 : people,
                                 writes_);
  }

  int write_agebins(int sector, const std::string& gender, int race) {
    agebin_people_->read(gender, race, sector);
    for (int i = 0; i < AgeBinSet::kBins; ++i) {
      const int people = agebin_people_->of_bin(i);
      if (people < 0) continue;  // nothing known of this bin: no row
      if (int status = run_.write_agebin_population(table_.suffix, i, gender, race, sector,
                                                    people, writes_);
          status != 0) {
        return status;
      }
    }
    return 0;
  }

  MetricsGenerator& run_;
  const PopulationTable& table_;
  mysqlpp::Query totals_;
  mysqlpp::Query ages_;
  mysqlpp::Query writes_;
  std::optional<AgeBinPeople> agebin_people_;
};

}  // namespace

bool population_database_needed(const MetricsGenerator& run) {
  return ((run.calc_rbf || run.calc_prd) && (run.calc_lcr || run.calc_lcr_lt)) || run.calc_sci ||
         run.calc_hbf || run.calc_phd;
}

std::string population_database_refusal(MetricsGenerator& run, mysqlpp::Connection& results,
                                        mysqlpp::Connection& population) {
  std::string name;
  if (std::string refusal = results_control_value(results, run.input_tables.results("control"),
                                                  metrics_keys::kPopulationDatabase, name);
      !refusal.empty()) {
    return refusal;
  }
  // Attached to no database, every lookup would fail and every population count as 0.
  if (name.empty()) return std::string(kRefused) + "database name not supplied";
  std::string refusal;
  try {
    connect_to(population, run.credentials(), name);
    run.input_tables.population = TableNames(population, metrics_inputs::kPopulation.tables);
    refusal = run.input_tables.population.refusal(name);
  } catch (const mysqlpp::Exception& e) {
    refusal = e.what();
  }
  if (!refusal.empty()) {
    population.disconnect();
    return kRefused + refusal;
  }
  try {
    refusal = reads_refusal(population, name, run.input_tables.population,
                            reads_in(run, metrics_inputs::kPopulation));
  } catch (const mysqlpp::Exception& e) {
    refusal = e.what();
  }
  if (!refusal.empty()) {
    population.disconnect();
    return kRefused + refusal;
  }
  return "";
}

int open_population_database(MetricsGenerator& run, mysqlpp::Connection& results,
                             mysqlpp::Connection& population) {
  const std::string refusal = population_database_refusal(run, results, population);
  if (refusal.empty()) return 0;
  std::cerr << refusal << std::endl;
  return 1;
}

std::string population_sectors_refusal(const MetricsGenerator& run, mysqlpp::Connection& results,
                                       mysqlpp::Connection& population, std::string& warning) {
  std::vector<int> study;
  std::string database;
  std::vector<std::string> tables;  // those read by home sector
  std::vector<int> missing;         // study sectors absent from one of them, ascending
  for (const TableRead& read : population_tables_by_sector(run)) tables.push_back(read.table);
  if (tables.empty()) return "";
  try {
    database = attached_database(population);
    study = study_sectors(results, run.input_tables.results);
    std::set<int> absent;
    for (const std::string& table : tables) {
      const std::set<int> held =
          population_sectors(population, run.input_tables.population(table));
      std::size_t found = 0;
      for (int hsect : study) {
        if (held.count(hsect) > 0) {
          ++found;
        } else {
          absent.insert(hsect);
        }
      }
      if (found == 0 && !study.empty()) {
        // Every lookup would find no one: e.g. the sectors numbered by the model's sector_num
        // where the risk results hold its hsectID.
        return kRefused + table + " of " + database + " holds none of the " +
               std::to_string(study.size()) +
               " home sectors of the risk results (the hsect of cancer_risk and noncancer_risk, " +
               std::to_string(study.front()) + " to " + std::to_string(study.back()) +
               "): its HSectID must number the home sectors as the risk results do.";
      }
    }
    missing.assign(absent.begin(), absent.end());
  } catch (const std::exception& e) {
    return std::string(kRefused) + "The home sectors cannot be compared with the risk results; " +
           e.what();
  }
  if (missing.empty()) return "";
  std::string named;
  for (std::size_t i = 0; i < missing.size() && i < kSectorsNamed; ++i) {
    named += (i > 0 ? ", " : "") + std::to_string(missing[i]);
  }
  if (missing.size() > kSectorsNamed) named += ", ...";
  std::string where;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    where += (i > 0 ? " or " : "") + tables[i];
  }
  warning = "Warning: " + std::to_string(missing.size()) + " of the " +
            std::to_string(study.size()) + " home sectors of the risk results " +
            (missing.size() == 1 ? "has" : "have") + " no rows in " + where + " of " + database +
            " (" + named + "), so the population metrics find no people there.";
  return "";
}

int ensure_population_table(MetricsGenerator& run, mysqlpp::Connection& metrics,
                            mysqlpp::Connection& population, const PopulationTable& table,
                            const PopulationTexts& texts) {
  std::vector<int> sectors;
  const std::string name = (table.bins ? "ombrel_pop_agebin" : "ombrel_pop") + table.suffix;
  if (int status = prepare(metrics, name, table, texts, sectors); status != 0) {
    return status < 0 ? 0 : status;
  }
  PopulationRows rows(run, metrics, population, table);
  std::optional<WriteTransaction> transaction;
  if (table.one_transaction) transaction.emplace(metrics);
  try {
    for (int sector : sectors) {
      if (rows.write_sector(sector) != 0) {
        if (texts.write_failure != nullptr) std::cerr << texts.write_failure << std::endl;
        return 1;
      }
    }
  } catch (const PopulationReadFailure& e) {
    // A refused read ends the run.
    std::cerr << e.what() << std::endl;
    return 1;
  }
  if (transaction) transaction->commit();
  return 0;
}

}  // namespace quav
