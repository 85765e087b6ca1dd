// The reads of a run in the three databases of a study, and their tables found whatever letter
// case their database gives them.
#include "input_tables.h"

#include <iostream>
#include <mysql++/mysql++.h>
#include <stdexcept>

namespace verdance {

// The lists, the lookups and the benchmark and time-step rows of the run, and the sources of the
// name tables tblER_VENames (VEID, VEName, PAC) and tblER_BMNames (its every column).
const std::vector<quav::TableRead> kErOutputReads = {
    {"input_databases", {"db_type", "db_name"}},
    {"tblER_VE", {"VEID", "CompID", "VEName", "PAC"}},
    {"tblER_Comp", {"CompID", "AbbrevBM", "BenchmarkID", "Receptor_ID"}},
    {"tblER_Benchmarks",
     {"BenchmarkID", "BenchmarkName", "Benchmark", "Units", "AbbrevBM", "Endpoint", "Effect",
      "IsUserDefined", "Dist_Parameter_1", "Dist_Parameter_2", "Dist_Parameter_3",
      "Dist_Parameter_4", "Dist_Parameter_5", "Receptor_ID", "CAS"}},
    {"tblER_Timesteps",
     {"AbbrevBM", "TimeStepType", "BeginTimeStep", "EndTimeStep", "Duration", "TimeBasis"}},
};

// The time series and the chemical counts, and the sources of tblER_ChemicalNames (chemid, CAS,
// name) and tblER_CompNames (objid, objname).
const std::vector<quav::TableRead> kCudralReads = {
    {"Chemicals", {"chemid", "CAS", "name"}},
    {"Variables", {"VarID", "VEID", "CompID", "Lookupname", "Units", "duration", "avg_or_inst",
                   "chemid"}},
    {"Results", {"runid", "VarID", "time", "value"}},
    {"objects", {"objid", "objname"}},
};

// The source of tblER_ReceptorNames.
const std::vector<quav::TableRead> kEffectsReads = {
    {"tbl_receptor", {"Receptor_ID", "Receptor_Name", "Receptor_Group"}},
};

const quav::InputDatabase kErOutput = {keys::kOutputDatabase,
                                       quav::table_names_of(kErOutputReads)};
const quav::InputDatabase kCudral = {"cudral", quav::table_names_of(kCudralReads)};
const quav::InputDatabase kEffects = {"effects", quav::table_names_of(kEffectsReads)};

InputTables g_inputTables;

std::string DeclaredColumns(const std::vector<quav::TableRead>& reads, const std::string& table) {
  for (const quav::TableRead& read : reads) {
    if (read.table == table) return quav::select_list(read);
  }
  throw std::logic_error("no declared read of table " + table);
}

bool LookUpInputTables(CDBObject& db, const std::string& database, const quav::InputDatabase& input,
                       quav::TableNames& names) {
  const bool own = database == db.databaseName();
  try {
    names = quav::TableNames(db.Connection(), input.tables, own ? "" : database);
  } catch (const mysqlpp::Exception& e) {
    if (!own) return true;
    std::cerr << "Error: The tables of database " << database << " cannot be listed. "
              << e.what() << std::endl;
    return false;
  }
  if (const std::string refusal = names.refusal(database); !refusal.empty()) {
    std::cerr << "Error: " << refusal << std::endl;
    return false;
  }
  return true;
}

}  // namespace verdance
