// The inputs that the runs read only after the results databases are replaced, checked before
// any of them is.
#include "input_reads.h"

#include <iostream>
#include <mysql++/mysql++.h>
#include <optional>
#include <string>

#include "control_lines.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "program_state.h"
#include "results_dbs.h"
#include "risk_keys.h"
#include "sql_text.h"
#include "table_rights.h"

namespace quav {

namespace {

// The database in which a run reads a table.
enum class Source { kInhalation, kIngestion, kChemicalProperties, kResidencyPeriods };

// The exposure model whose inhalation run reads a table.
enum class Model { kBoth, kOmbrel, kPondrel };

// One table a run reads, named as README.md names it, with the message the run gives when the
// read fails and, for a table of which the run needs a row, the whole message it gives without
// one (nullptr: any number of rows).
struct InputRead {
  Source source;
  const char* table;
  const char* error;
  const char* no_row;
  Model model;
};

// Where the run's message names a row (a CAS number, a cohort, an iteration), the check names the
// database instead, as its opening does.
const char* const kChemicalPropertiesError = "Error opening chemical properties database. ";
const char* const kIngestionError = "Error opening ingestion database. ";
const char* const kResidencyError = "Error connecting to residency period database. ";
const char* const kSourceTypesError = "Error reading source types from input database. ";
const char* const kNoSourceTypes = "No source types found in input database. ";
const char* const kPerResultsError =
    "Error merging persons, results into per_results table in input database. ";

// Each run's tables in the order it reads them, which decides the message when several fail. The
// ingestion run opens its residency period database once it has read the ranges of ADDresults:
// its reads come in two parts, before and after.
const InputRead kIngestionSetUpReads[] = {
    {Source::kIngestion, "chemical", "Error selecting chemical list from ingestion database.",
     nullptr, Model::kBoth},
    {Source::kChemicalProperties, "HHBenchmark", kChemicalPropertiesError, nullptr, Model::kBoth},
    {Source::kIngestion, "pathway", "Error reading pathways from input database. ", nullptr,
     Model::kBoth},
    {Source::kIngestion, "cohort", kIngestionError, nullptr, Model::kBoth},
    {Source::kIngestion, "cohortpath", kIngestionError, nullptr, Model::kBoth},
    {Source::kIngestion, "ADDresults",
     "Error reading min/max Monte Carlo iteration numbers from ingestion database. ",
     "Error reading min/max Monte Carlo iteration numbers from ingestion database. ADDresults "
     "holds no rows.",
     Model::kBoth},
};

const InputRead kMonteCarloReads[] = {
    {Source::kIngestion, "realization",
     "Error reading realization tags from ingestion database. ", nullptr, Model::kBoth},
    {Source::kResidencyPeriods, "ED_data", kResidencyError, nullptr, Model::kBoth},
    {Source::kIngestion, "breastmilk", kIngestionError, nullptr, Model::kBoth},
};

const InputRead kInhalationReads[] = {
    {Source::kInhalation, "chemicals", "Error selecting chemical list from inhalation database.",
     nullptr, Model::kBoth},
    {Source::kChemicalProperties, "HHBenchmark", kChemicalPropertiesError, nullptr, Model::kBoth},
    {Source::kInhalation, "races", "No races found in input database. Module failed. ", nullptr,
     Model::kBoth},
    {Source::kInhalation, "hsectTable", "Error reading sectors from input PONDREL database; ",
     nullptr, Model::kPondrel},
    {Source::kInhalation, "persons", kPerResultsError, nullptr, Model::kOmbrel},
    {Source::kInhalation, "results", kPerResultsError, nullptr, Model::kOmbrel},
    {Source::kInhalation, "sectors", kPerResultsError, nullptr, Model::kOmbrel},
    {Source::kInhalation, "SourceTypes", kSourceTypesError, kNoSourceTypes, Model::kBoth},
    {Source::kInhalation, "counties", "Error reading counties from input database. ",
     "No counties found in input database. ", Model::kPondrel},
    {Source::kInhalation, "states", "Error reading states from input database. ",
     "No states found in input database. ", Model::kPondrel},
    {Source::kInhalation, "demo_grp", "Error reading demographic groups from PONDREL database; ",
     nullptr, Model::kPondrel},
    {Source::kInhalation, "persons", "Error reading number of records from persons; ",
     "Error reading number of records from persons; the table holds no records.",
     Model::kPondrel},
    {Source::kInhalation, "Facilities", "Error reading facilities from input database. ",
     "No facilities found in input database. ", Model::kOmbrel},
    {Source::kInhalation, "StudyAreas", "Error reading study areas from input database. ",
     "No study areas found in input database. ", Model::kOmbrel},
};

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

// Checks that the run's user can read `read`'s table in `db` and, when the run needs a row of it,
// that it holds one. Returns 0, or 1 after the read's message.
int check_read(const InputRead& read, InputDb& db) {
  if (!db.conn->connected()) {
    report(read.error, db.unopened);
    return 1;
  }
  try {
    if (db.name.empty()) db.name = attached_database(*db.conn);
    const std::string table = (*db.tables)(read.table);
    const std::string refusal = table_read_refusal(*db.conn, db.name, table);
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
template <std::size_t N>
int check_reads(const InputRead (&reads)[N], Model model, InputDb& input, InputDb* residency) {
  InputDb chem_props = {&g_chem_props_conn, &g_input_tables.chem_props,
                        std::string("No \"") + risk_keys::kChemicalProperties +
                            "\" line was read.",
                        ""};
  for (const InputRead& read : reads) {
    if (read.model != Model::kBoth && read.model != model) continue;
    InputDb& db = read.source == Source::kChemicalProperties ? chem_props
                  : read.source == Source::kResidencyPeriods ? *residency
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
  if (check_reads(kIngestionSetUpReads, Model::kBoth, input, nullptr) != 0) return 1;
  if (!values.ed_database) {
    std::cerr << "ED database not specified in control file. No \"ED database\" line."
              << std::endl;
    return 1;
  }
  TableNames residency_tables;
  if (open_residency_period_db(g_credentials, *values.ed_database, conn, residency_tables) != 0) return 1;
  InputDb residency = {&conn, &residency_tables, "", ""};
  return check_reads(kMonteCarloReads, Model::kBoth, input, &residency);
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
  return check_reads(kInhalationReads, *model == "ombrel" ? Model::kOmbrel : Model::kPondrel,
                     input, nullptr);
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
