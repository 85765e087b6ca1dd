// The hazard quotient rows of one time series, computed and written into Results.
#pragma once

#include <string>

#include "benchmarks.h"
#include "db_object.h"

namespace verdance {

// The concentration over the benchmark: the value in double precision divided by the
// single-precision benchmark, the quotient rounded to single precision. Raises ValueError for a
// value text that is no number.
float CalcHQ(const std::string& value, float benchmark);

// Sets every column of the Results definition for one row of a series.
void FillResultRow(const std::string& runID, const std::string& time, int receptor,
                   const std::string& CompID, const std::string& VEID,
                   const CBenchmarks& benchmark, const std::string& timeBasis, float hq);

// What labels every row of one series.
struct SeriesLabels {
  std::string VEID;
  std::string CompID;
  int receptor = 0;
  const CBenchmarks* benchmark = nullptr;
  std::string timeBasis;
};

// Writes Results rows in multi-row statements, one transaction per series, committed before any
// failure is reported, so a failed run keeps every row before the failing one. Rows are numbered
// here (recnum 1, 2, ... in the order computed), so a refused statement leaves no gap.
// A series has up to 10^4-10^5 time steps and a run 10^2-10^4 series; rows are streamed from the
// Cudral connection, so memory stays flat in both.
class ResultsWriter {
 public:
  explicit ResultsWriter(DBWriteObject& output);

  // Runs the time-series query on `cudral` and writes one row per time step; 0, or 1 after the
  // messages of the failing step.
  int WriteSeries(CDBObject& cudral, const std::string& statement, const SeriesLabels& labels);

 private:
  DBWriteObject& output_;
  std::string head_;
  long long nextRecnum_ = 1;
};

}  // namespace verdance
