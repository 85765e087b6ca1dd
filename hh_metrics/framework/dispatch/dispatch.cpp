// The run: set-up, then the metric dispatch: the microenvironmental database, the cancer and
// noncancer drivers of the run's exposure model (for Pondrel around the temporary table
// `pondrel_people`), the names of the home sectors, and the export of the `metrics` list.
#include <iostream>
#include <set>

#include "batch_insert.h"
#include "connection_reserve.h"
#include "control_readers.h"
#include "control_table.h"
#include "copied_texts.h"
#include "dispatch_checks.h"
#include "lock_wait.h"
#include "metrics_generator.h"
#include "metrics_keys.h"
#include "reported_statement.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

const char* const kCreatePondrelPeople =
    "create table if not exists pondrel_people (person int not null, hsect int not null, gender "
    "char(1) not null, RaceID tinyint not null, agebin tinyint, pop_factor float, primary key "
    "(person), index demo (hsect, gender, RaceID, agebin), index demo2 (hsect, RaceID, agebin) )";

const char* const kMicroOpenError = "Error opening microenvironmental database. ";

const char* const kMicroOpened = "Connection to microenvironmental database succeeded.";

// One person of the exposure model per row, joined to the person's demographic group; its age bin
// counted from 0. `in` names the tables as the microenvironmental database spells them.
std::string fill_pondrel_people(const std::string& micro_name, const TableNames& in) {
  const std::string m = quote_identifier(micro_name);
  const std::string& persons = in("persons");
  const std::string& groups = in("demo_grp");
  return "insert into pondrel_people (person, hsect, gender, RaceID, agebin, pop_factor) "
         "select distinct person, hsect, gender, " + persons + ".RaceID, agebin - 1, pop_factor "
         "from " + m + "." + persons + ", " + m + "." + groups + " where " + m + "." + persons +
         ".demo_grp = " + m + "." + groups + ".demo_grp";
}

// The tables of the Pondrel model's microenvironmental database, looked up through the risk
// metrics connection before the run reads them there. Returns 0, or 1 after its message when the
// database holds one of them under two spellings; a database that cannot be listed keeps the
// names as given, and the run's first read of it says why.
int look_up_pondrel_exposure(mysqlpp::Connection& metrics, const std::string& micro_name,
                             TableNames& tables) {
  try {
    tables = TableNames(metrics, metrics_inputs::kPondrelExposure.tables, micro_name);
  } catch (const mysqlpp::Exception&) {
    return 0;
  }
  if (const std::string refusal = tables.refusal(micro_name); !refusal.empty()) {
    std::cerr << kMicroOpenError << refusal << std::endl;
    return 1;
  }
  return 0;
}

// Gives the home sectors of the risk metrics database the names that `read` declares (hsect and a
// name) of `table`, the table it reads as `source` spells it, the name column as wide as that one.
// A list that cannot be read fails the step (1): the check before the drop found it readable, so
// another session took it away meanwhile, and a run that ended 0 would leave every sector unnamed.
// A name that cannot be written is reported and passed over, unless its failure took back the
// transaction with the names written before it (a deadlock, a lock wait timeout under
// innodb_rollback_on_timeout): then the step fails (1).
int name_sectors(mysqlpp::Connection& metrics, mysqlpp::Connection& source, const TableRead& read,
                 const std::string& table) {
  // Without the wider column the names that fit are still written.
  fit_copied_texts(metrics, source, {{"sectors", "sectorName", table, read.columns.at(1)}});
  mysqlpp::StoreQueryResult names;
  try {
    mysqlpp::Query query = source.query();
    names = store_statement(query, "select " + select_list(read) + " from " + table);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error getting sector list to update sector names in output database." << std::endl
              << e.what() << std::endl;
    return 1;
  }
  // A name list may hold every sector of a study region (10^4 - 10^5 rows) while the metrics name
  // far fewer: only the sectors present are updated, each through the table's key.
  std::set<long long> present;
  bool know_present = true;
  try {
    mysqlpp::Query query = metrics.query();
    const mysqlpp::StoreQueryResult rows =
        store_statement(query, "select distinct hsect from sectors");
    for (std::size_t i = 0; i < rows.num_rows(); ++i) present.insert(int_of(rows[i][0], "hsect"));
  } catch (const std::exception&) {
    know_present = false;
  }
  WriteTransaction transaction(metrics);
  for (std::size_t i = 0; i < names.num_rows(); ++i) {
    try {
      const int hsect = int_of(names[i][0], "hsect");
      if (know_present && present.count(hsect) == 0) continue;
      execute(metrics,
              "update sectors set sectorName = " + text_literal(metrics, field_text(names[i][1])) +
                  " where RType in ('C', 'NC') and hsect = " + std::to_string(hsect));
    } catch (const std::exception& e) {
      // The sector keeps its empty name.
      std::cerr << "Error writing the name of home sector " << text_of(names[i][0]) << "; "
                << e.what() << std::endl;
      const auto* failed = dynamic_cast<const mysqlpp::BadQuery*>(&e);
      if (failed != nullptr && transaction_taken_back(metrics, failed->errnum())) return 1;
    }
  }
  transaction.commit();
  return 0;
}

// Writes the `metrics` table as a tab-separated file with CR LF line ends, through the server's
// file export, to the "sim desc file" of the run; the server refuses an existing file. Returns 1
// when an export the control file asks for is not written (its message has been printed), else 0.
int export_metrics(mysqlpp::Connection& metrics) {
  std::string file;
  mysqlpp::Query control = metrics.query();
  // A missing key leaves the name empty; the export is still attempted, but none was asked for.
  const bool requested = read_control_string(control, metrics_keys::kSimDescFile, file) == 0;
  const int status =
      run_reported(metrics,
                   "select * into outfile " + sql_quote(metrics, file) +
                       " fields terminated by '\t' optionally enclosed by '' lines terminated by "
                       "'\r\n' from metrics order by metric_num",
                   "Error writing metrics text file. ");
  return requested ? status : 0;
}

// The Ombrel model: the microenvironmental database, the cancer and noncancer drivers, per_results
// given back after their last read of it, the home sectors named from the results database.
// Returns 0, or the status of the first step that failed.
int run_ombrel_drivers(MetricsGenerator& run, mysqlpp::Connection& results,
                       mysqlpp::Connection& metrics, mysqlpp::Connection& micro,
                       const std::string& micro_name) {
  if (open_input_database(micro, run.credentials(), micro_name, kMicroOpened, kMicroOpenError,
                          metrics_inputs::kOmbrelExposure.tables, run.input_tables.micro) != 0) {
    return 1;
  }
  // The population database was checked before the risk metrics database was replaced, and each
  // chain opens its own.
  if (warn_of_risks_outside_source_groups(results, run.input_tables.results) != 0) return 1;
  if (run.calc_cancer) {
    if (int status = run.acr_ombrel(results, metrics, micro); status != 0) return status;
  }
  if (run.calc_noncancer) {
    if (int status = run.ahq_ombrel(results, metrics, micro); status != 0) return status;
  }
  run.claims.give_back_per_results();  // read for the last time by the drivers above
  return name_sectors(metrics, results, metrics_inputs::kSectors,
                      run.input_tables.results("sectors"));
}

// The Pondrel model: the drivers around the temporary `pondrel_people`, then the home sectors
// named from the microenvironmental database. Returns 0, or the status of the first step that
// failed.
int run_pondrel_drivers(MetricsGenerator& run, mysqlpp::Connection& results,
                        mysqlpp::Connection& metrics, mysqlpp::Connection& micro,
                        const std::string& micro_name) {
  const char* const create_failure = "Error creating temporary table in output database. ";
  if (look_up_pondrel_exposure(metrics, micro_name, run.input_tables.micro) != 0 ||
      run_reported(metrics, kCreatePondrelPeople, create_failure) != 0 ||
      run_reported(metrics, "truncate table pondrel_people", create_failure) != 0 ||
      run_reported(metrics, fill_pondrel_people(micro_name, run.input_tables.micro),
                   "Error merging into pondrel_people file; ") != 0) {
    return 1;
  }
  if (run.calc_cancer) {
    if (int status = run.acr_pondrel(results, metrics); status != 0) return status;
  }
  if (run.calc_noncancer) {
    if (int status = run.ahq_pondrel(results, metrics); status != 0) return status;
  }
  run_reported(metrics, "drop table if exists pondrel_people",
               "Error dropping temporary table pondrel_people; ");  // the dispatch goes on
  // Its tables were looked up before pondrel_people was filled from them.
  if (open_input_database(micro, run.credentials(), micro_name, kMicroOpened, kMicroOpenError) !=
      0) {
    return 1;
  }
  return name_sectors(metrics, micro, metrics_inputs::kSectorNames,
                      run.input_tables.micro("hsectTable"));
}

}  // namespace

int MetricsGenerator::run(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                          mysqlpp::Connection& chem_props) {
  // The client library crashes on a statement over a connection that was never made, and each of
  // the three is made only by its own control-file line.
  const struct {
    mysqlpp::Connection& conn;
    const char* missing;
  } needed[] = {
      {metrics,
       "No risk metrics database is open: the control file needs a "
       "\"risk metrics database\" line."},
      {results, kNoResultsDatabase},
      {chem_props, kNoChemicalProperties},
  };
  for (const auto& n : needed) {
    if (!n.conn.connected()) {
      std::cerr << n.missing << std::endl;
      return 1;
    }
  }
  if (int status = setup(results, metrics, chem_props); status != 0) return status;
  return calculate(results, metrics, chem_props);
}

int MetricsGenerator::calculate(mysqlpp::Connection& results, mysqlpp::Connection& metrics,
                                mysqlpp::Connection& /*chem_props*/) {
  std::string micro_name;
  mysqlpp::Query results_control = results.query();
  if (read_control_chars(results_control, metrics_keys::kResultsMicroDatabase, micro_name,
                         input_tables.results("control")) != 0) {
    std::cerr << "Error getting name of microenvironmental database from risk results database."
              << std::endl;
    return 1;
  }
  // Open from the moment the drivers (Ombrel) or the sector names (Pondrel) need it until the
  // dispatch returns.
  LentConnection micro;

  if (model_ombrel) {
    if (int status = run_ombrel_drivers(*this, results, metrics, micro, micro_name); status != 0) {
      return status;
    }
  } else if (model_pondrel) {
    if (int status = run_pondrel_drivers(*this, results, metrics, micro, micro_name);
        status != 0) {
      return status;
    }
  }

  if (require_a_metric(*this, results, metrics) != 0) return 1;
  const int exported = export_metrics(metrics);
  micro.give_back();
  return exported;
}

}  // namespace quav
