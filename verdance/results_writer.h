// The hazard quotient rows of one time series, computed and written into Results.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch_insert.h"
#include "benchmarks.h"
#include "bulk_insert.h"
#include "connection_reserve.h"
#include "db_object.h"

namespace verdance {

// The concentration over the benchmark: the concentration in double precision divided by the
// single-precision benchmark, the quotient rounded to single precision.
float CalcHQ(double concentration, float benchmark);

// Sets every column of the Results definition for one row of a series.
void FillResultRow(const std::string& runID, const std::string& time, int receptor,
                   const std::string& CompID, const std::string& VEID, const CBenchmarks& benchmark,
                   const std::string& timeBasis, float hq);

// What labels every row of one series.
struct SeriesLabels {
  std::string VEID;
  std::string CompID;
  int receptor = 0;
  const CBenchmarks* benchmark = nullptr;
  std::string timeBasis;
  std::string key;  // the benchmark key, concat(AbbrevBM, BenchmarkID)
};

// The concentrations below zero that a run screened. They are divided by the benchmark as any
// other, giving negative hazard quotients that would pass for no risk; counted, and the lowest
// quotient kept with what names its row and series, for one warning at the end of the run.
struct NegativeConcentrations {
  long long count = 0;
  long long series = 0;  // series with at least one
  float lowest = 0;      // the lowest quotient
  std::string hq;        // that row's HQ as Results holds it
  std::string concentration;
  std::string time;
  std::string runID;
  std::string key;
  std::string CAS;
  std::string VEID;
  std::string CompID;
};

// Writes the rows of the Results definition through a connection of its own: by bulk execution
// of one prepared insert where the server offers it (MariaDB), with no SQL text per row, the
// server storing one block while the run computes the next; otherwise (a MySQL server) in
// multi-row insert statements that store the same rows. Rows wait in blocks that may span series;
// Finish sends the last block and waits for it, and so does the destructor, so that no way out of
// the run (an exception included) loses a computed row. Rows are numbered here (recnum 1, 2, ...
// in the order computed), so a refused row leaves no gap; each block is committed on its own, so
// the rows before a refused one stay, and none after it is written.
// A series has 10^3-10^5 time steps and a run 10^2-10^4 series; rows are streamed from the
// Cudral connection and sent in blocks, so memory stays flat in both.
class ResultsWriter {
 public:
  enum class Sending {
    kBulkWhereOffered,  // bulk execution when the server offers it, statements otherwise
    kStatements,        // multi-row insert statements on any server
  };

  ResultsWriter(const quav::DbCredentials& credentials, const std::string& database,
                Sending sending = Sending::kBulkWhereOffered);
  ResultsWriter(const ResultsWriter&) = delete;
  ResultsWriter& operator=(const ResultsWriter&) = delete;
  ~ResultsWriter();

  // Runs the time-series query on `cudral` and writes one row per time step; 0, or 1 after the
  // messages of the failing step (the rows before the failing one sent).
  int WriteSeries(CDBObject& cudral, const std::string& statement, const SeriesLabels& labels);

  // The number of rows of the series WriteSeries read last.
  long long RowsOfLastSeries() const { return lastSeriesRows_; }

  // The negative concentrations of every row written so far.
  const NegativeConcentrations& Negatives() const { return negatives_; }

  // Sends the rows that wait; 0, or 1 after the messages of the refused row.
  int Finish();

  // Adds the row the Results definition holds now (ValueError for a value its column cannot
  // take); Flush sends the rows that wait. On either path a refused row or a failed connection
  // raises quav::BulkInsertError, which names the refused row as its one-row insert statement.
  void AddRow();
  void Flush();

  // After the first row: whether the rows go by bulk execution.
  bool SendsInBulk() const { return bulk_ != nullptr; }

  // Creates the temporary table `keysTable` on `output`, with the types of Results' key columns,
  // holding the distinct (VEID, CompID, Receptor_ID, CAS, BenchmarkID, AbbrevBM) of every row
  // written: what the name tables join. Written in multi-row statements of bounded size, since
  // a run may have tens of thousands of series. False after the failed statement's message.
  bool WriteKeyTable(DBWriteObject& output, const std::string& keysTable) const;

 private:
  void Open();
  void OpenStatements();
  void AddTuple();
  void ReportWriteError(const quav::BulkInsertError& e) const;
  // Keeps the row just added when its quotient is the lowest negative one so far.
  void NoteNegative(float quotient, const std::string& concentration, const std::string& time,
                    const std::string& runID, const SeriesLabels& labels);

  const quav::DbCredentials& credentials_;
  std::string database_;
  Sending sending_;
  std::unique_ptr<quav::BulkInsert> bulk_;
  // The statement path: its own connection, and the row being added as a tuple "(1, 2, 'x')".
  quav::LentConnection connection_;
  std::unique_ptr<quav::BatchInsert> statements_;
  std::string tuple_;
  long long nextRecnum_ = 1;
  long long lastSeriesRows_ = 0;
  NegativeConcentrations negatives_;
  std::set<std::vector<std::string>> keys_;  // one per series that wrote rows
  union Number {
    long long integer;
    double real;
  };
  std::vector<Number> numbers_;  // of the row being added, by column
};

}  // namespace verdance
