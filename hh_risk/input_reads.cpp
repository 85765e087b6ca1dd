// The inputs that the runs read only after the results databases are replaced, checked before
// any of them is.
#include "input_reads.h"

#include <iostream>
#include <mysql++/mysql++.h>
#include <optional>
#include <string>

#include "cohort_ranges.h"
#include "control_lines.h"
#include "db_connect.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "program_state.h"
#include "results_dbs.h"
#include "risk_keys.h"
#include "sql_text.h"
#include "table_rights.h"

namespace quav {

namespace {

// An input database as the check reads it.
struct InputDb {
  mysqlpp::Connection* conn;
  const TableNames* tables;  // as its opening looked them up
  std::string unopened;      // why no connection was made, when none was
  std::string name;          // asked of the connection at its first read
};

// The run's message for a read, then the reason it would fail; a blank between them where the
// message ends without one.
void report(const char* error, const std::string& reason) {
  const std::string message = error;
  std::cerr << message << (message.empty() || message.back() == ' ' ? "" : " ") << reason
            << std::endl;
}

// Checks that the run's user can read the columns of `read` in `db` and, when the run needs a row
// of its table, that it holds one. Returns 0, or 1 after the read's message.
int check_read(const RunRead& read, InputDb& db) {
  if (!db.conn->connected()) {
    report(read.error, db.unopened);
    return 1;
  }
  try {
    if (db.name.empty()) db.name = attached_database(*db.conn);
    const std::string table = (*db.tables)(read.read->table);
    const std::string refusal = read_refusal(*db.conn, db.name, table, read.read->columns);
    if (!refusal.empty()) {
      report(read.error, refusal);
      return 1;
    }
    if (read.no_row == nullptr) return 0;
    const mysqlpp::StoreQueryResult row = store_statement(
        *db.conn, "select 1 from " + quote_identifier(db.name) + "." + quote_identifier(table) +
                      " limit 1");
    if (row.num_rows() > 0) return 0;
    std::cerr << read.no_row << std::endl;
  } catch (const mysqlpp::Exception& e) {
    report(read.error, e.what());
  }
  return 1;
}

// `input` is the run's input database; `residency` its residency period database, null where the
// reads take none.
int check_reads(const std::vector<RunRead>& reads, InputDb& input, InputDb* residency) {
  InputDb chem_props = {&g_chem_props_conn, &g_input_tables.chem_props,
                        std::string("No \"") + risk_keys::kChemicalProperties +
                            "\" line was read.",
                        ""};
  for (const RunRead& read : reads) {
    InputDb& db = read.source == InputSource::kChemicalProperties ? chem_props
                  : read.source == InputSource::kResidencyPeriods ? *residency
                                                                  : input;
    if (check_read(read, db) != 0) return 1;
  }
  return 0;
}

// The ingestion run's options and reads; its residency period database opened on `conn`, as the
// run opens it.
int check_ingestion(const ReadBackValues& values, mysqlpp::Connection& conn) {
  if (!values.single_timestep) {
    std::cerr << "Error retrieving single timestep data from ingestion control file." << std::endl;
    return 1;
  }
  if (!values.default_exposure) {
    std::cerr << "Error retrieving default data from ingestion control file." << std::endl;
    return 1;
  }
  InputDb input = {&g_cohort_conn, &g_input_tables.ingestion,
                   std::string("No \"") + risk_keys::kCohortDatabase +
                       "\" line was read while the ingestion run was switched on.",
                   ""};
  if (check_reads(input_tables::ingestion_set_up_reads(), input, nullptr) != 0) return 1;
  // The ranges, as the Monte Carlo loop reads them first: a table without rows, or with time
  // steps the run's tables cannot hold, is refused here rather than after the drop.
  InputRanges ranges{};
  if (read_input_ranges(g_cohort_conn, g_input_tables.ingestion("ADDresults"), ranges) != 0) {
    return 1;
  }
  if (!values.ed_database) {
    std::cerr << "ED database not specified in control file. No \"ED database\" line."
              << std::endl;
    return 1;
  }
  TableNames residency_tables;
  if (open_residency_period_db(g_credentials, *values.ed_database, conn, residency_tables) != 0) return 1;
  InputDb residency = {&conn, &residency_tables, "", ""};
  return check_reads(input_tables::monte_carlo_reads(), input, &residency);
}

// The inhalation run's model, as its set-up takes it, and the model's reads.
int check_inhalation(const std::optional<std::string>& model) {
  if (!model) {
    std::cerr << "Failed to find value in control file for " << risk_keys::kMicroModel
              << std::endl;
    return 1;
  }
  if (*model != "ombrel" && *model != "pondrel") {
    std::cerr << "Need to specify exposure model as 'pondrel' or 'ombrel' in control file. "
              << std::endl;
    return 1;
  }
  InputDb input = {&g_micro_conn, &g_input_tables.inhalation,
                   std::string("No \"") + risk_keys::kMicroDatabase +
                       "\" line was read while the inhalation run was switched on.",
                   ""};
  return check_reads(input_tables::inhalation_reads(*model == "ombrel"), input, nullptr);
}

}  // namespace

std::vector<std::string> read_back_keys() {
  return {risk_keys::kSingleTimestep, risk_keys::kDefaultExposure, risk_keys::kEdDatabase,
          risk_keys::kMicroModel};
}

ReadBackValues read_back_values(const ControlLineComparison& compared,
                                const std::vector<ControlEntry>& lines) {
  const auto value = [&](std::size_t k) {
    const std::optional<std::size_t> line = compared.lines_of.at(k);
    return line ? std::optional<std::string>(lines.at(*line).value) : std::nullopt;
  };
  return {value(0), value(1), value(2), value(3)};
}

int check_input_reads(const ReadBackValues& values, bool ingestion, bool inhalation) {
  if (ingestion) {
    mysqlpp::Connection residency(true);
    if (check_ingestion(values, residency) != 0) return 1;
  }
  return inhalation ? check_inhalation(values.micro_model) : 0;
}

}  // namespace quav
