// The text columns of the output tables typed as wide as the input columns they take texts from.
#include "copied_widths.h"

#include <iostream>
#include <mysql++/mysql++.h>

#include "copied_text.h"
#include "output_tables.h"

namespace verdance {

namespace {

enum class Source { kOutput, kCudral, kEffects };

struct CopiedColumn {
  CTableDef* table;
  const char* column;
  Source database;
  const char* sourceTable;
  const char* sourceColumn;
  bool keyed;  // in the unique index of Results
};

}  // namespace

bool WidenCopiedColumns(CDBObject& output, const std::string& cudralDatabase,
                        const std::string& effectsDatabase) {
  const CopiedColumn copied[] = {
      {&g_resultsTable, "CAS", Source::kOutput, "tblER_Benchmarks", "CAS", true},
      {&g_resultsTable, "AbbrevBM", Source::kOutput, "tblER_Benchmarks", "AbbrevBM", true},
      {&g_resultsTable, "TimeBasis", Source::kOutput, "tblER_Timesteps", "TimeBasis", true},
      {&g_veNamesTable, "VEName", Source::kOutput, "tbler_VE", "VEName", false},
      {&g_veNamesTable, "PAC", Source::kOutput, "tbler_VE", "PAC", false},
      {&g_receptorNamesTable, "Receptor_Name", Source::kEffects, "tbl_receptor", "Receptor_Name",
       false},
      {&g_receptorNamesTable, "Receptor_Group", Source::kEffects, "tbl_receptor",
       "Receptor_Group", false},
      {&g_chemicalNamesTable, "CAS", Source::kCudral, "chemicals", "CAS", false},
      {&g_chemicalNamesTable, "name", Source::kCudral, "chemicals", "name", false},
      {&g_bmNamesTable, "BenchmarkName", Source::kOutput, "tbler_benchmarks", "BenchmarkName",
       false},
      {&g_bmNamesTable, "Units", Source::kOutput, "tbler_benchmarks", "Units", false},
      {&g_bmNamesTable, "AbbrevBM", Source::kOutput, "tbler_benchmarks", "AbbrevBM", false},
      {&g_bmNamesTable, "Endpoint", Source::kOutput, "tbler_benchmarks", "Endpoint", false},
      {&g_bmNamesTable, "Effect", Source::kOutput, "tbler_benchmarks", "Effect", false},
      {&g_compNamesTable, "CompName", Source::kCudral, "objects", "objname", false},
  };
  for (const CopiedColumn& c : copied) {
    const std::string& database = c.database == Source::kCudral    ? cudralDatabase
                                  : c.database == Source::kEffects ? effectsDatabase
                                                                   : std::string();
    for (ColumnDef& column : c.table->columns) {
      if (column.name != c.column) continue;
      try {
        // The column keeps its kind: a text type still takes quoted values.
        column.type = quav::copied_text_definition(
            column.type,
            quav::text_column_width(output.Connection(), database, c.sourceTable, c.sourceColumn),
            c.keyed);
      } catch (const mysqlpp::Exception& e) {
        std::cerr << "Error reading the width of column " << c.sourceColumn << " of table "
                  << c.sourceTable << ". " << e.what() << std::endl;
        return false;
      }
    }
  }
  return true;
}

}  // namespace verdance
