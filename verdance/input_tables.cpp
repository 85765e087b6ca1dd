// The input tables of the three databases of a study, found whatever letter case their database
// gives them.
#include "input_tables.h"

#include <iostream>
#include <mysql++/mysql++.h>

namespace verdance {

InputTables g_inputTables;

bool LookUpInputTables(CDBObject& db, const std::string& database,
                       const std::vector<std::string>& tables, quav::TableNames& names) {
  const bool own = database == db.databaseName();
  try {
    names = quav::TableNames(db.Connection(), tables, own ? "" : database);
  } catch (const mysqlpp::Exception& e) {
    if (!own) return true;
    std::cerr << "Error: The tables of database " << database << " cannot be listed. "
              << e.what() << std::endl;
    return false;
  }
  if (const std::string ambiguous = names.ambiguous(); !ambiguous.empty()) {
    std::cerr << "Error: " << quav::ambiguous_tables_reason(database, ambiguous) << std::endl;
    return false;
  }
  return true;
}

}  // namespace verdance
