// The text columns of the output tables typed as wide as the input columns they take texts from.
#include "copied_widths.h"

#include <mysqld_error.h>
#include <strings.h>

#include <algorithm>
#include <iostream>
#include <mysql++/mysql++.h>
#include <optional>
#include <vector>

#include "copied_text.h"
#include "field_readers.h"
#include "input_tables.h"
#include "lock_wait.h"
#include "output_tables.h"
#include "sql_text.h"
#include "trace.h"

namespace verdance {

namespace {

// The session's own table on which the unique index of Results is tried before any table is
// replaced.
constexpr const char* kIndexTrial = "results_index_trial";

enum class Source { kOutput, kCudral, kEffects };

struct CopiedColumn {
  CTableDef* table;
  const char* column;
  Source database;
  const char* sourceTable;  // as README.md names it
  const char* sourceColumn;
  bool keyed;  // in the unique index of Results
};

// A column of Results' unique index that takes the texts of an input column.
struct KeyedColumn {
  ColumnDef* column;
  std::string declared;  // its type as defined
  std::optional<long long> source;
};

// Types the keyed columns as wide as their sources but none wider than `cap` characters (nor than
// quav::kWidestKeyedText); a column keeps its declared type where that is wider than the cap.
void CapKeyedColumns(const std::vector<KeyedColumn>& keyed, long long cap) {
  for (const KeyedColumn& k : keyed) {
    k.column->type = quav::copied_text_definition(
        k.declared, std::min(k.source.value_or(quav::kUnknownTextWidth), cap), true);
  }
}

enum class Trial { kTaken, kTooLong, kFailed };

// Creates a temporary table of Results' index columns, as they are typed now, with the unique
// index, in `engine`, and drops it again: whether the engine takes the key.
Trial TryResultsIndex(mysqlpp::Connection& conn, const std::string& engine) {
  std::string statement = "create temporary table " + std::string(kIndexTrial) + " (";
  for (const char* name : kResultsIndexColumns) {
    for (const ColumnDef& column : g_resultsTable.columns) {
      // The index names runID as RunID: column names are compared without regard to case.
      if (strcasecmp(column.name.c_str(), name) == 0) {
        statement += column.name + " " + column.type + ", ";
      }
    }
  }
  statement += "unique key (" + ResultsIndexColumnList() + ")) engine = " +
               quav::quote_identifier(engine);
  try {
    quav::exec_statement(conn, statement);
    quav::exec_statement(conn, "drop temporary table " + std::string(kIndexTrial));
    return Trial::kTaken;
  } catch (const mysqlpp::BadQuery& e) {
    if (e.errnum() == ER_TOO_LONG_KEY || e.errnum() == ER_INDEX_COLUMN_TOO_LONG) {
      return Trial::kTooLong;
    }
    std::cerr << "CDBObject:  " << statement << " failed.\n" << e.what() << std::endl;
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "CDBObject:  " << statement << " failed.\n" << e.what() << std::endl;
  }
  std::cerr << "Error trying the unique index of Results in engine " << engine << "."
            << std::endl;
  return Trial::kFailed;
}

// The widened keyed columns must leave the unique index of Results, made after every row is
// written, within the key length of the engine Results is created with (the session's default):
// MariaDB's Aria takes 2300 bytes, which three texts of 191 characters of four bytes exceed.
// The index is tried on a temporary table of that engine; when the key is too long, the widest
// common cap the engine takes is searched for (a handful of trials, each a few milliseconds).
bool FitResultsIndex(mysqlpp::Connection& conn, const std::vector<KeyedColumn>& keyed) {
  std::string engine;
  try {
    quav::require_connected(conn);
    const mysqlpp::StoreQueryResult result =
        quav::store_statement(conn, "select @@session.default_storage_engine");
    engine = std::string(quav::field_text(result.at(0)[0]).value_or(""));
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error reading the default storage engine. " << e.what() << std::endl;
    return false;
  }
  long long taken = 0;  // the declared types, the key that every engine takes
  long long refused = quav::kWidestKeyedText;
  switch (TryResultsIndex(conn, engine)) {
    case Trial::kTaken:
      return true;
    case Trial::kFailed:
      return false;
    case Trial::kTooLong:
      break;
  }
  while (refused - taken > 1) {
    const long long cap = taken + (refused - taken) / 2;
    CapKeyedColumns(keyed, cap);
    switch (TryResultsIndex(conn, engine)) {
      case Trial::kTaken:
        taken = cap;
        break;
      case Trial::kTooLong:
        refused = cap;
        break;
      case Trial::kFailed:
        return false;
    }
  }
  CapKeyedColumns(keyed, taken);
  Trace("CopiedWidths:  the keyed texts of Results capped at " + std::to_string(taken) +
        " characters for engine " + engine);
  return true;
}

}  // namespace

bool WidenCopiedColumns(CDBObject& output, const std::string& cudralDatabase,
                        const std::string& effectsDatabase) {
  const CopiedColumn copied[] = {
      {&g_resultsTable, "CAS", Source::kOutput, "tblER_Benchmarks", "CAS", true},
      {&g_resultsTable, "AbbrevBM", Source::kOutput, "tblER_Benchmarks", "AbbrevBM", true},
      {&g_resultsTable, "TimeBasis", Source::kOutput, "tblER_Timesteps", "TimeBasis", true},
      {&g_veNamesTable, "VEName", Source::kOutput, "tblER_VE", "VEName", false},
      {&g_veNamesTable, "PAC", Source::kOutput, "tblER_VE", "PAC", false},
      {&g_receptorNamesTable, "Receptor_Name", Source::kEffects, "tbl_receptor", "Receptor_Name",
       false},
      {&g_receptorNamesTable, "Receptor_Group", Source::kEffects, "tbl_receptor",
       "Receptor_Group", false},
      {&g_chemicalNamesTable, "CAS", Source::kCudral, "Chemicals", "CAS", false},
      {&g_chemicalNamesTable, "name", Source::kCudral, "Chemicals", "name", false},
      {&g_bmNamesTable, "BenchmarkName", Source::kOutput, "tblER_Benchmarks", "BenchmarkName",
       false},
      {&g_bmNamesTable, "Units", Source::kOutput, "tblER_Benchmarks", "Units", false},
      {&g_bmNamesTable, "AbbrevBM", Source::kOutput, "tblER_Benchmarks", "AbbrevBM", false},
      {&g_bmNamesTable, "Endpoint", Source::kOutput, "tblER_Benchmarks", "Endpoint", false},
      {&g_bmNamesTable, "Effect", Source::kOutput, "tblER_Benchmarks", "Effect", false},
      {&g_compNamesTable, "CompName", Source::kCudral, "objects", "objname", false},
  };
  std::vector<KeyedColumn> keyed;
  bool keyWidened = false;
  for (const CopiedColumn& c : copied) {
    const std::string& database = c.database == Source::kCudral    ? cudralDatabase
                                  : c.database == Source::kEffects ? effectsDatabase
                                                                   : std::string();
    const std::string& table = c.database == Source::kCudral ? g_inputTables.cudral(c.sourceTable)
                               : c.database == Source::kEffects
                                   ? g_inputTables.effects(c.sourceTable)
                                   : g_inputTables.output(c.sourceTable);
    for (ColumnDef& column : c.table->columns) {
      if (column.name != c.column) continue;
      try {
        const std::optional<long long> width =
            quav::text_column_width(output.Connection(), database, table, c.sourceColumn);
        const std::string declared = column.type;
        // The column keeps its kind: a text type still takes quoted values.
        column.type = quav::copied_text_definition(declared, width, c.keyed);
        if (c.keyed) {
          keyed.push_back({&column, declared, width});
          keyWidened = keyWidened || column.type != declared;
        }
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error reading the width of column " << c.sourceColumn << " of table "
                  << table << ". " << e.what() << std::endl;
        return false;
      }
    }
  }
  // Declared types make the key the program always made.
  return !keyWidened || FitResultsIndex(output.Connection(), keyed);
}

}  // namespace verdance
