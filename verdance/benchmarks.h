// The ecological benchmark the run is working on: its row of tblER_Benchmarks, its type code and
// the variable clause that picks the Cudral model variable it applies to.
#pragma once

#include <string>

#include "db_object.h"
#include "output_tables.h"

namespace verdance {

// Type codes of the benchmark abbreviations ("D" dose ... "DW" dissolved surface water); 0 for
// any other abbreviation. Compared without regard to case.
int TypeCodeOf(const std::string& abbrevBM);

class CBenchmarks {
 public:
  CBenchmarks() { Clear(); }

  float Benchmark = 0;
  double Dist_Parameter[5] = {};  // Dist_Parameter_1 ... Dist_Parameter_5
  int BenchmarkID = 0;
  std::string BenchmarkName;
  std::string Units;  // quoted literals: 'mg/kg' or a list 'mg/kg', 'mg/kg dw'
  std::string AbbrevBM;
  bool IsUserDefined = false;
  int Receptor_ID = 0;
  std::string CAS;
  int typeCode = 0;

  // Everything but Receptor_ID and CAS back to zero and empty.
  void Clear();

  // Reads the one row that `statement` selects from tblER_Benchmarks; false after a message.
  bool Read(const std::string& statement, CDBObject& db);

  // Writes the clause of the time-series query (variable table aliased v) for this benchmark's
  // type. The units are read as the server that runs the query reads quoted texts (with backslash
  // escapes or without, as `backslashEscapes` says) and placed as literals escaped by `quote`;
  // false after a message for a type without a clause, units that are not quoted texts, or a soil
  // benchmark whose PAC names no soil layer.
  bool BuildVariableClause(std::string& clause, const std::string& PAC, const std::string& CompID,
                           const std::string& unitColumn, const SqlQuoter& quote,
                           bool backslashEscapes) const;
};

// The program's one benchmark.
extern CBenchmarks g_benchmark;

}  // namespace verdance
