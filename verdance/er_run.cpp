// The screening analysis of ecological risk: the run from the command line to "Done.".
#include "er_run.h"

#include <iostream>
#include <memory>

#include "benchmarks.h"
#include "connection_reserve.h"
#include "control_table.h"
#include "copied_widths.h"
#include "ctrl_file.h"
#include "database_names.h"
#include "field_readers.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "output_drop.h"
#include "output_tables.h"
#include "results_writer.h"
#include "run_lock.h"
#include "sql_template.h"
#include "sql_text.h"
#include "timestep.h"
#include "trace.h"

namespace verdance {

namespace {

constexpr const char* kVersion = "1.1j";

// The run's own index on the Cudral results, beside the three that every run adds.
constexpr const char* kSeriesIndex = "series_index";

// A benchmark value below this divides nothing.
constexpr double kZeroBenchmark = 1e-25;

// Reads the name of an input database from input_databases; false after `failure` and the
// server's text, or after `none` when there is no name. Names are read in order, so that two rows
// of one type give the same name on every run.
bool ReadInputDatabaseName(CDBObject& output, const std::string& statement, const char* failure,
                           const char* none, std::string& name) {
  try {
    quav::require_connected(output.Connection());
    mysqlpp::Query query = output.Connection().query();
    const mysqlpp::StoreQueryResult result = quav::store_statement(query, statement);
    name.clear();
    if (result.num_rows() > 0 && !result[0][0].is_null()) {
      name.assign(result[0][0].data(), result[0][0].length());
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
    return false;
  }
  if (name.empty()) {
    std::cerr << none << std::endl;
    return false;
  }
  return true;
}

// Holds the output database `name` for the run on the output connection: a second run would
// replace the tables this one writes. False after the message.
bool ClaimOutput(DBWriteObject& output, const std::string& name) {
  try {
    if (quav::claim_output_database(output.Connection(), name)) return true;
    std::cerr << "Error: The ER output database " << name << " is "
              << quav::claim_holder(quav::output_database_refusal(output.Connection(), name))
              << "; its tables are not replaced." << std::endl;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error: The ER output database " << name << " cannot be claimed for the run. "
              << e.what() << std::endl;
  }
  return false;
}

// Opens what the run holds at once beside its output and Cudral connections, before any output
// table is replaced (connection_reserve.h): the writer of Results, which sends its rows by bulk
// execution, or by statements on a connection of its own where the server offers none. False
// after the message, which names `name`, the output database.
bool ReserveConnections(CDBObject& output, CDBObject& cudral, const std::string& name,
                        const quav::DbCredentials& credentials) {
  quav::ReserveSize size;
  size.bulk_handles = 1;
  size.connections_without_bulk = 1;
  const std::string refused = quav::open_connection_reserve(
      credentials, size, {&output.Connection(), &cudral.Connection()});
  if (refused.empty()) return true;
  std::cerr << "Error: " << refused << " The tables of the ER output database " << name
            << " are not replaced." << std::endl;
  return false;
}

// The state of one run and its steps; each returns false after its messages.
class EcoRiskRun {
 public:
  explicit EcoRiskRun(const quav::DbCredentials& credentials)
      : credentials_(credentials), output_(credentials, true), cudral_(credentials) {}

  int Run(int argc, const char* const* argv);

 private:
  bool FindInputDatabases();
  bool LookUpModelTables();
  bool CheckOutputs();
  bool CheckInputs();
  bool CheckCompartments();
  bool CheckControlLines();
  bool Refuse(const std::string& refusal) const;
  bool ReplaceOutputTables();
  void WarnOfNegativeConcentrations() const;
  bool AddOutputIndexes();
  bool AddCudralIndexes();
  bool VolumeElement(std::size_t index);
  bool Compartment(const std::string& VEID, const std::string& CompID);
  bool BenchmarkKey(const std::string& VEID, const std::string& CompID, const std::string& PAC,
                    const std::string& key);
  bool FinishTables();

  const quav::DbCredentials& credentials_;
  CCtrlFile control_;
  DBWriteObject output_;
  CDBObject cudral_;
  CTimestep timestep_;
  OutputDrop drop_;
  std::unique_ptr<ResultsWriter> writer_;
  std::vector<std::string> volumeElements_;
};

int EcoRiskRun::Run(int argc, const char* const* argv) {
  DefineOutputTables();
  if (!CCtrlFile::ParseCommandLine(control_, argc, argv)) {
    std::cerr << "Error:  Error reading control file." << std::endl;
    return 1;
  }
  // Refused before any table is touched; only the screening analysis exists.
  if (control_.probabilistic) {
    std::cerr << "Error:  Probabilistic mode analysis for the ER model is not currently enabled."
              << std::endl;
    return 1;
  }
  // Every input is opened and checked before any output table is replaced, so that a run that
  // cannot read its inputs leaves the previous results as they were.
  if (output_.Connect(control_.outputDatabase) != 0 ||
      !ClaimOutput(output_, control_.outputDatabase) || !CheckControlLines() ||
      !LookUpInputTables(output_, control_.outputDatabase, kErOutput,
                         g_inputTables.output)) {
    return 1;
  }
  if (!CheckOutputs() || !FindInputDatabases()) return 1;
  if (cudral_.Connect(control_.cudralDatabase) != 0) return 1;
  if (!LookUpModelTables() || !CheckInputs() || !AddOutputIndexes() || !AddCudralIndexes()) {
    return 1;
  }
  const int count = GetList(
      FillTemplate("select distinct %s from %s ", {"VEID", g_inputTables.output("tblER_VE")}),
      output_, volumeElements_, "VEID", true);
  if (count < 0) {
    std::cerr << "Error reading list of volume elements in table tbler_ve." << std::endl;
    return 1;
  }
  if (count == 0) {
    std::cerr << "No volume elements found in table tbler_ve." << std::endl;
    return 1;
  }
  if (!CheckCompartments() ||
      !ReserveConnections(output_, cudral_, control_.outputDatabase, credentials_)) {
    return 1;
  }

  if (!WidenCopiedColumns(output_, control_.cudralDatabase, control_.effectsDatabase) ||
      !ReplaceOutputTables()) {
    return 1;
  }
  writer_ = std::make_unique<ResultsWriter>(credentials_, control_.outputDatabase);
  bool computed = true;
  for (std::size_t i = 0; i < volumeElements_.size() && computed; ++i) {
    computed = VolumeElement(i);
  }
  volumeElements_.clear();
  // The rows computed before a failure are written before the run ends.
  const int finished = writer_->Finish();
  WarnOfNegativeConcentrations();
  if (finished != 0 || !computed) return 1;
  if (!FinishTables()) return 1;

  const int stamped = output_.Update("times", "recnum", "1", "endtime", "now()");
  std::cout << "Done." << std::endl;
  return stamped;
}

bool EcoRiskRun::FindInputDatabases() {
  std::string name;
  const std::string& databases = g_inputTables.output("input_databases");
  if (!ReadInputDatabaseName(
          output_,
          "select db_name from " + databases + " where db_type = 'cudral' order by db_name",
          "Error reading Quav.Cudral database name. ", "Error: No Quav.Cudral database name found.",
          name)) {
    return false;
  }
  control_.SetCudralDatabase(name);
  if (!ReadInputDatabaseName(
          output_,
          "Select db_name from " + databases + " where db_type = 'effects' order by db_name",
          "Error reading ecological effects database name. ",
          "Error: No ecological effects database name found. ", name)) {
    return false;
  }
  control_.SetEffectsDatabase(name);
  // The run replaces Results, times and control of its output database; in the Cudral database
  // those tables are the model's own results. Names are compared as the server folds them, so a
  // name that differs in the case of a letter beyond ASCII is the same database too.
  std::vector<std::string> folded;
  try {
    folded = quav::server_folded(output_.Connection(),
                                 {control_.cudralDatabase, control_.outputDatabase});
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error comparing the Quav.Cudral database name with the ER output database's. "
              << e.what() << std::endl;
    return false;
  }
  if (folded[0] == folded[1]) {
    std::cerr << "Error: The Quav.Cudral database " << control_.cudralDatabase
              << " is the ER output database; the run would replace its Results table."
              << std::endl;
    return false;
  }
  return true;
}

// The tables of the Cudral results and effects databases as they spell them, and the sources of
// the name tables so named.
bool EcoRiskRun::LookUpModelTables() {
  if (!LookUpInputTables(cudral_, control_.cudralDatabase, kCudral, g_inputTables.cudral) ||
      !LookUpInputTables(output_, control_.effectsDatabase, kEffects, g_inputTables.effects)) {
    return false;
  }
  g_veNamesTable.sourceTable = g_inputTables.output("tblER_VE");
  g_bmNamesTable.sourceTable = g_inputTables.output("tblER_Benchmarks");
  g_receptorNamesTable.sourceTable = g_inputTables.effects("tbl_receptor");
  g_chemicalNamesTable.sourceTable = g_inputTables.cudral("Chemicals");
  g_compNamesTable.sourceTable = g_inputTables.cudral("objects");
  return true;
}

// Every read the run declares, probed as the run's user in the three databases, each through the
// connection that makes most of its reads (the effects database's through the output connection,
// which fills the name tables): a table, column or privilege the run would miss once its outputs
// are dropped is refused now.
bool EcoRiskRun::CheckInputs() {
  const struct {
    CDBObject& db;
    const std::string& database;
    const quav::TableNames& tables;
    const std::vector<quav::TableRead>& reads;
  } declared[] = {
      {output_, control_.outputDatabase, g_inputTables.output, kErOutputReads},
      {cudral_, control_.cudralDatabase, g_inputTables.cudral, kCudralReads},
      {output_, control_.effectsDatabase, g_inputTables.effects, kEffectsReads},
  };
  for (const auto& d : declared) {
    try {
      if (!Refuse(quav::reads_refusal(d.db.Connection(), d.database, d.tables, d.reads))) {
        return false;
      }
    } catch (const mysqlpp::Exception& e) {
      return Refuse("The input tables of database " + d.database + " cannot be read. " +
                    e.what());
    }
  }
  return true;
}

// Without a compartment no benchmark is screened: the run would replace the previous results with
// none, so it stops as it does without a volume element.
bool EcoRiskRun::CheckCompartments() {
  int compartments = 0;
  if (!output_.GetOneInt("select count(*) compartments from " + g_inputTables.output("tblER_Comp"),
                         compartments, "compartments")) {
    std::cerr << "Error reading the compartments in table tbler_comp." << std::endl;
    return false;
  }
  if (compartments == 0) {
    std::cerr << "No compartments found in table tbler_comp." << std::endl;
    return false;
  }
  return true;
}

// The tables the drop will name and the rights to make them again, known before anything is
// dropped or any index added: a user who may drop the previous results but not make new ones,
// or a table of the user's own under another spelling of an output table's name, would otherwise
// cost the previous results.
bool EcoRiskRun::CheckOutputs() {
  try {
    return Refuse(PlanOutputDrop(output_.Connection(), control_.outputDatabase, drop_)) &&
           Refuse(OutputRightsRefusal(output_.Connection(), control_.outputDatabase));
  } catch (const mysqlpp::Exception& e) {
    return Refuse("The output tables of " + control_.outputDatabase +
                  " and the rights of the run's user there cannot be checked. " + e.what());
  }
}

// True for no refusal; otherwise false after the refusal's message.
bool EcoRiskRun::Refuse(const std::string& refusal) const {
  if (refusal.empty()) return true;
  std::cerr << "Error: " << refusal << " The tables of the ER output database "
            << control_.outputDatabase << " are not replaced." << std::endl;
  return false;
}

// Every line of the control file goes into the `control` table that the run makes afresh in the
// output database, whose primary key takes each key once (as the database's collation compares
// keys): a line it would refuse is refused at the start, before any table is dropped or any index
// added.
bool EcoRiskRun::CheckControlLines() {
  std::string refused;
  try {
    refused = quav::control_lines_refused(output_.Connection(), control_.lines,
                                          {kControlKeyWidth, kControlValueWidth, true, {}});
  } catch (const std::exception& e) {
    refused = "The control file's lines cannot be checked against the control table. " +
              std::string(e.what());
  }
  return Refuse(refused);
}

// The output tables are dropped by one statement, which takes the locks of all of them before it
// drops any: a table that another session holds (a user reading the last results in an open
// transaction) ends the run with every previous table as it was, rather than with Results
// emptied and the name tables not yet replaced. selectedtimes is among them: the "selected" time
// steps replace its rows, not the table, during the run. The statement also names the other
// spellings of output tables that CheckOutputs found, each named once it is dropped.
bool EcoRiskRun::ReplaceOutputTables() {
  if (!output_.DropTables(drop_.names)) return false;
  for (const OtherSpelling& other : drop_.others) {
    std::cerr << "Dropped the table " << other.name << " of the ER output database "
              << control_.outputDatabase << ": it held the output table " << other.output
              << " of an earlier run, under another spelling." << std::endl;
  }
  CTableDef* const nameTables[] = {&g_veNamesTable, &g_receptorNamesTable, &g_chemicalNamesTable,
                                   &g_bmNamesTable, &g_compNamesTable};

  if (!output_.CreateTable(g_timesTable.name, g_timesTable.CreateSql())) return false;
  g_timesTable.SetColumn("recnum", 1);
  g_timesTable.SetColumn("begtime", "now()");
  g_timesTable.SetColumn("endtime", "NULL");
  if (output_.InsertRow(g_timesTable.InsertSql(output_.Quoter())) != 0) return false;
  if (!output_.LoadControlFile(control_.controlFileName, g_controlTable)) return false;
  if (!output_.CreateTable(g_resultsTable.name, g_resultsTable.CreateSql())) return false;
  for (CTableDef* table : nameTables) {
    if (!output_.CreateTable(table->name, table->CreateSql())) return false;
  }
  return output_.CreateTable(g_selectedTimesTable.name, g_selectedTimesTable.CreateSql());
}

// A negative concentration is no concentration a model should give; its quotient is written as
// the screening computes it, but negative quotients would pass for no risk unsaid.
void EcoRiskRun::WarnOfNegativeConcentrations() const {
  const NegativeConcentrations& n = writer_->Negatives();
  if (n.count == 0) return;
  std::cerr << "Warning: " << n.count << " negative concentration" << (n.count == 1 ? "" : "s")
            << " in " << n.series << " series gave negative hazard quotients; the lowest, "
            << n.hq << " (concentration " << n.concentration << " at " << n.time << ", run "
            << n.runID << "), is of benchmark " << n.key << " (CAS = " << n.CAS
            << ") in VEID = " << n.VEID << ", CompID = " << n.CompID << "." << std::endl;
}

// The indexes serve the lookups of every benchmark key and the time-series joins. One that exists
// is a warning and is left alone, and one the user may not add is a warning too (the run goes on,
// more slowly): the model's database is read, never written, by a user who may only read it.
bool EcoRiskRun::AddOutputIndexes() {
  const std::string& ve = g_inputTables.output("tblER_VE");
  const std::string& comp = g_inputTables.output("tblER_Comp");
  const std::string& benchmarks = g_inputTables.output("tblER_Benchmarks");
  return output_.AddIndex(ve, "ve_index",
                          FillTemplate("alter table %s add index ve_index (%s) ", {ve, "VEID"})) &&
         output_.AddIndex(comp, "comp_index",
                          FillTemplate("alter table %s add index comp_index (%s) ",
                                       {comp, "CompID"})) &&
         output_.AddIndex(benchmarks, "bm_index",
                          FillTemplate("alter table %s add index bm_index (%s, %s, %s, %s, %s) ",
                                       {benchmarks, "Receptor_ID", "CAS", "BenchmarkName",
                                        "Effect", "Endpoint"}));
}

bool EcoRiskRun::AddCudralIndexes() {
  const std::string& chemicals = g_inputTables.cudral("Chemicals");
  const std::string& results = g_inputTables.cudral("Results");
  const std::string& variables = g_inputTables.cudral("Variables");
  return cudral_.AddIndex(chemicals, "CAS_index",
                          FillTemplate("alter table %s add index CAS_index (chemid, %s) ",
                                       {chemicals, "CAS"})) &&
         cudral_.AddIndex(results, "results_index",
                          FillTemplate("alter table %s add index results_index (%s, time) ",
                                       {results, "VarID"})) &&
         cudral_.AddIndex(variables, "var_index",
                          FillTemplate("alter table %s add index var_index (%s, %s, %s, "
                                       "%s, duration, avg_or_inst, chemid, %s) ",
                                       {variables, "Lookupname", "Units", "CompID", "VEID",
                                        "VarID"})) &&
         // Every column a time series reads, in the order it is read: the series of a variable
         // is read from this index alone, in time order, without visiting the table's rows.
         cudral_.AddIndex(results, kSeriesIndex,
                          "alter table " + results + " add index " + std::string(kSeriesIndex) +
                              " (VarID, time, value, runid)",
                          true);
}

bool EcoRiskRun::VolumeElement(std::size_t index) {
  const std::string& VEID = volumeElements_[index];
  Trace("ERMain:  Vol El " + VEID);
  std::vector<std::string> compartments;
  if (GetList(FillTemplate("select distinct %s from %s where %s = %s  ",
                           {"CompID", g_inputTables.output("tblER_VE"), "VEID", VEID}),
              output_, compartments, "CompID", true) < 0) {
    return false;
  }
  for (const auto& CompID : compartments) {
    if (!Compartment(VEID, CompID)) return false;
  }
  return true;
}

bool EcoRiskRun::Compartment(const std::string& VEID, const std::string& CompID) {
  Trace("ERMain:  Compartment " + CompID);
  std::string PAC;
  if (!output_.GetOneValue(FillTemplate("select %s from %s where %s = %s and %s = %s",
                                        {"PAC", g_inputTables.output("tblER_VE"), "VEID", VEID,
                                         "CompID", CompID}),
                           PAC, "PAC")) {
    std::cerr << "Error reading value of PAC for VEID = " << VEID << " and CompID = " << CompID
              << std::endl;
    return false;
  }
  std::vector<std::string> keys;
  if (GetList(FillTemplate("select distinct concat(%s, %s) from %s where %s = %s",
                           {"AbbrevBM", "BenchmarkID", g_inputTables.output("tblER_Comp"),
                            "CompID", CompID}),
              output_, keys, "concat(abbrevbm, benchmarkid)") < 0) {
    std::cerr << "Error reading list of benchmarks from tblER_Comp for CompID = " << CompID
              << std::endl;
    return false;
  }
  for (const auto& key : keys) {
    if (!BenchmarkKey(VEID, CompID, PAC, key)) return false;
  }
  return true;
}

bool EcoRiskRun::BenchmarkKey(const std::string& VEID, const std::string& CompID,
                              const std::string& PAC, const std::string& key) {
  Trace("ERMain:  Benchmark " + key);
  CBenchmarks& benchmark = g_benchmark;
  benchmark.Clear();
  const std::string query =
      FillTemplate("select %s from %s where concat(%s, %s) = %s",
                   {DeclaredColumns(kErOutputReads, "tblER_Benchmarks"),
                    g_inputTables.output("tblER_Benchmarks"), "AbbrevBM", "BenchmarkID",
                    output_.Quoted(key)});
  Trace("ERMain:  Benchmarks query: " + query);
  if (!benchmark.Read(query, output_)) {
    std::cerr << "Error reading from tblER_Benchmarks for benchmark = " << key << std::endl;
    return false;
  }

  int chemicals = 0;
  if (!cudral_.GetOneInt(FillTemplate("select count(*) chemrecords from %s v, %s c "
                                      "where c.chemid=v.chemid and c.cas=%s",
                                      {g_inputTables.cudral("Variables"),
                                       g_inputTables.cudral("Chemicals"),
                                       cudral_.Quoted(benchmark.CAS)}),
                         chemicals, "chemrecords")) {
    std::cerr << "Error finding chemical for CAS = " << benchmark.CAS << std::endl;
    return false;
  }
  if (chemicals == 0) {
    std::cerr << "Warning: no chemical found for CAS = " << benchmark.CAS << std::endl;
    return true;
  }

  if (!timestep_.Read(output_, benchmark.AbbrevBM)) return false;
  std::string clause;
  if (!benchmark.BuildVariableClause(clause, PAC, CompID, "Units", cudral_.Quoter(),
                                     cudral_.BackslashEscapes())) {
    return false;
  }

  // A negative benchmark gives negative hazard quotients, which would hide every exceedance: it
  // is ignored as a zero one is.
  if (static_cast<double>(benchmark.Benchmark) < kZeroBenchmark) {
    Trace("Zero value for benchmark.  Skipping.");
    std::cerr << "Ignoring benchmark value " << StreamText(benchmark.Benchmark) << " for "
              << benchmark.CAS << std::endl;
    return true;
  }

  int receptor = 0;
  const std::string receptorQuery = FillTemplate(
      "select %s from %s where %s=%s and %s=%d and %s = %s",
      {"Receptor_ID", g_inputTables.output("tblER_Comp"), "CompID", CompID, "BenchmarkID",
       std::to_string(benchmark.BenchmarkID), "AbbrevBM", output_.Quoted(benchmark.AbbrevBM)});
  if (!output_.GetOneInt(receptorQuery, receptor, "Receptor_ID")) {
    std::cerr << "Error getting Receptor ID from tblER_Comp:  \n'" << receptorQuery << "'"
              << std::endl;
    return false;
  }

  std::string statement;
  if (!timestep_.BuildQuery(cudral_, output_, control_.outputDatabase, VEID, benchmark.CAS, clause,
                            statement, g_selectedTimesTable)) {
    return false;
  }
  Trace("ERMain:  Timestep query string: \n" + statement);
  const SeriesLabels labels{VEID, CompID, receptor, &benchmark, timestep_.TimeBasis, key};
  if (writer_->WriteSeries(cudral_, statement, labels) != 0) return false;
  // A series that selects nothing is most often a typing error in the benchmark's time-step row
  // (a basis, a time, a reversed range): said, as a chemical the model does not know is.
  if (writer_->RowsOfLastSeries() == 0) {
    std::cerr << "Warning: no rows selected for benchmark " << key << " (CAS = " << benchmark.CAS
              << ") in VEID = " << VEID << ", CompID = " << CompID << ": "
              << timestep_.Selection() << std::endl;
  }
  return true;
}

bool EcoRiskRun::FinishTables() {
  if (!output_.Execute(FillTemplate(" create unique index results_index on %s ( %s ) ",
                                    {g_resultsTable.name, ResultsIndexColumnList()}))) {
    return false;
  }
  // The name tables join the distinct keys of Results rather than its every row: the same name
  // rows, without one pass over millions of results per table.
  const std::string keys = "result_keys";
  return writer_->WriteKeyTable(output_, keys) &&
         output_.Execute(g_veNamesTable.FillNamesSql("", keys)) &&
         output_.Execute(g_receptorNamesTable.FillNamesSql(control_.effectsDatabase, keys)) &&
         output_.Execute(g_chemicalNamesTable.FillNamesSql(cudral_.databaseName(), keys)) &&
         output_.Execute(g_bmNamesTable.FillNamesSql("", keys)) &&
         output_.Execute(g_compNamesTable.FillNamesSql(cudral_.databaseName(), keys)) &&
         output_.Execute("drop temporary table " + keys);
}

}  // namespace

int GetList(const std::string& statement, CDBObject& db, std::vector<std::string>& list,
            const std::string& field, bool integers) {
  list.clear();
  if (!db.RunQuery(statement)) {
    std::cerr << "Error:  Query failed: '" << statement << "'" << std::endl;
    return -1;
  }
  const auto& result = db.Result();
  const int index = FieldIndex(result, field);
  if (index < 0) {
    std::cerr << "Error: Field " << field
              << " not in returned record; Unknown field name: " << field
              << "\nError:  Query failed: '" << statement << "'" << std::endl;
    return -1;
  }
  const int count = static_cast<int>(result.num_rows());
  Trace("ERMain.GetList():  Number of rows in query: " + std::to_string(count));
  for (std::size_t i = 0; i < result.num_rows(); ++i) {
    const auto text = FieldText(result[i], index);
    const auto number = text && integers ? quav::parse_integer(*text) : std::nullopt;
    if (!text || (integers && !number)) {
      std::cerr << "Error: Field " << field << " holds "
                << (text ? "no integer ('" + *text + "')" : std::string("NULL"))
                << " in a row of query '" << statement << "'" << std::endl;
      list.clear();
      return -1;
    }
    std::string item = *text;
    if (integers) {
      item.clear();
      quav::append_integer(item, *number);
    }
    Trace(field + " item: " + item);
    list.push_back(std::move(item));
  }
  if (count == 0 && g_verbose) {
    std::cerr << "Warning: 0 rows returned from query: " << statement << std::endl;
  }
  return count;
}

int ERMain(int argc, const char* const* argv) {
  std::cout << "Running Quav.Risk-Eco model, version " << kVersion << std::endl;
  quav::DbCredentials credentials;
  if (quav::credentials_from_env(credentials) != 0) return 1;
  EcoRiskRun run(credentials);
  return run.Run(argc, argv);
}

}  // namespace verdance
