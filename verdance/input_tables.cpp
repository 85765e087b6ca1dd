// The input tables of the three databases of a study, found whatever letter case their database
// gives them.
#include "input_tables.h"

#include <iostream>
#include <mysql++/mysql++.h>

namespace verdance {

InputTables g_inputTables;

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
