// Counts of people below zero in the population the run's metrics read.
#include "negative_populations.h"

#include <mysql++/mysql++.h>

#include <optional>

#include "database_names.h"
#include "db_connect.h"
#include "input_reads.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "named_databases.h"
#include "population_fill.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// Rows named in a message, at most; one more is read to tell that there are others.
constexpr std::size_t kRowsNamed = 10;

// The heads of the refusals, those of the steps that open the databases.
const char* const kPopulationHead = "Failure to open Ombrel population database. ";
const char* const kMicroHead = "Error opening microenvironmental database. ";

// The database that the `control` table of the risk results database `results` names under `key`,
// compared as the server compares keys there; nullopt when it names none.
std::optional<std::string> named_database(const ResultsDatabase& results, const char* key) {
  const std::vector<std::string> values = results.named(key);
  if (values.empty()) return std::nullopt;
  return values.front();
}

// Reads the rows of `select` (its last column the count, the others what names the row, each
// headed by `names`) into "home sector 4003 (Gender F, RaceID 1) -50; ...". Empty when there are
// none.
std::string negative_rows(mysqlpp::Connection& server, const std::string& select,
                          const std::vector<const char*>& names) {
  mysqlpp::Query query = server.query();
  const mysqlpp::StoreQueryResult rows =
      store_statement(query, select + " limit " + std::to_string(kRowsNamed + 1));
  std::string listed;
  for (std::size_t i = 0; i < rows.num_rows() && i < kRowsNamed; ++i) {
    listed += (i > 0 ? "; " : "") + std::string("home sector ") + text_of(rows[i][0]) + " (";
    for (std::size_t c = 1; c < names.size(); ++c) {
      listed += (c > 1 ? ", " : "") + std::string(names[c]) + " " + text_of(rows[i][c]);
    }
    listed += ") " + text_of(rows[i][names.size()]);
  }
  if (rows.num_rows() > kRowsNamed) listed += "; ...";
  return listed;
}

// The refusal of `table` of `db`, whose `column` holds the counts `listed`.
std::string refuse(const char* head, const std::string& table, const std::string& db,
                   const std::string& column, const std::string& listed) {
  return head + table + " of " + db + " holds counts of people below zero (" + column +
         "), which would make every population metric wrong: " + listed +
         ". Correct them; the risk metrics database is not replaced.";
}

std::string ombrel_negatives(mysqlpp::Connection& server, const MetricsGenerator& run,
                             const CheckedInputs& checked) {
  const std::optional<std::string> db =
      named_database(checked.opened, metrics_keys::kPopulationDatabase);
  if (!db || db->empty()) return "";
  const TableNames* found = checked.tables_of(metrics_inputs::kPopulation, *db);
  if (found == nullptr) return "";
  const TableNames& tables = *found;
  // The columns the run reads of a table of people by home sector end in the count; those before
  // it name the row.
  for (const TableRead& read : population_tables_by_sector(run)) {
    std::vector<const char*> names;
    std::string order;
    for (std::size_t c = 0; c + 1 < read.columns.size(); ++c) {
      names.push_back(read.columns[c].c_str());
      order += (c > 0 ? ", " : "") + quote_identifier(read.columns[c]);
    }
    const std::string& count = read.columns.back();
    const std::string listed = negative_rows(
        server,
        "select " + select_list(read) + " from " + quote_identifier(*db) + "." +
            quote_identifier(tables(read.table)) + " where " + quote_identifier(count) +
            " < 0 order by " + order,
        names);
    if (!listed.empty()) return refuse(kPopulationHead, tables(read.table), *db, count, listed);
  }
  return "";
}

std::string pondrel_negatives(mysqlpp::Connection& server, const CheckedInputs& checked) {
  const std::optional<std::string> db =
      named_database(checked.opened, metrics_keys::kResultsMicroDatabase);
  if (!db || db->empty()) return "";
  const TableNames* found = checked.tables_of(metrics_inputs::kPondrelExposure, *db);
  if (found == nullptr) return "";
  const TableNames& tables = *found;
  // The persons that pondrel_people takes: those of a demographic group.
  const std::string m = quote_identifier(*db) + ".";
  const std::string persons = m + quote_identifier(tables("persons"));
  const std::string groups = m + quote_identifier(tables("demo_grp"));
  const std::string listed = negative_rows(
      server,
      "select hsect, person, pop_factor from " + persons + " where pop_factor < 0 and demo_grp in "
      "(select demo_grp from " + groups + ") order by hsect, person",
      {"hsect", "person"});
  if (listed.empty()) return "";
  return refuse(kMicroHead, tables("persons"), *db, "pop_factor", listed);
}

}  // namespace

std::string negative_populations(mysqlpp::Connection& server, const MetricsGenerator& run,
                                 const CheckedInputs& checked) {
  if (!counts_people(run) || checked.opened.name.empty()) return "";
  try {
    return run.model_pondrel ? pondrel_negatives(server, checked)
                             : ombrel_negatives(server, run, checked);
  } catch (const mysqlpp::BadQuery& e) {
    // Counts the run could not read now (another session held them, the connection went) are not
    // taken as none; a database, table or column that is missing or cannot be read is refused by
    // the steps that read it, with their own messages.
    if (!lock_wait_timed_out(e.errnum()) && !deadlock_victim(e.errnum()) &&
        !connection_lost(e.errnum())) {
      return "";
    }
    return (run.model_pondrel ? kMicroHead : kPopulationHead) +
           std::string("The counts of people cannot be checked; ") + e.what();
  } catch (const std::exception&) {
    return "";  // a field the steps that read it name
  }
}

}  // namespace quav
