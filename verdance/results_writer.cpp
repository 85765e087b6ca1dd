// The hazard quotient rows of one time series, computed and written into Results.
#include "results_writer.h"

#include <iostream>

#include "batch_insert.h"
#include "field_readers.h"
#include "sql_template.h"
#include "trace.h"

namespace verdance {

float CalcHQ(const std::string& value, float benchmark) {
  const auto concentration = quav::parse_real(value);
  if (!concentration) throw ValueError("Error: Field value holds no number ('" + value + "')");
  return static_cast<float>(*concentration / static_cast<double>(benchmark));
}

void FillResultRow(const std::string& runID, const std::string& time, int receptor,
                   const std::string& CompID, const std::string& VEID,
                   const CBenchmarks& benchmark, const std::string& timeBasis, float hq) {
  g_resultsTable.SetColumn("runID", runID);
  g_resultsTable.SetColumn("VEID", VEID);
  g_resultsTable.SetColumn("CompID", CompID);
  g_resultsTable.SetColumn("Receptor_ID", receptor);
  g_resultsTable.SetColumn("CAS", benchmark.CAS);
  g_resultsTable.SetColumn("Time", time);
  g_resultsTable.SetColumn("BenchmarkID", benchmark.BenchmarkID);
  g_resultsTable.SetColumn("AbbrevBM", benchmark.AbbrevBM);
  g_resultsTable.SetColumn("TimeBasis", timeBasis);
  g_resultsTable.SetColumn("HQ", hq);
}

ResultsWriter::ResultsWriter(DBWriteObject& output) : output_(output) {}

int ResultsWriter::WriteSeries(CDBObject& cudral, const std::string& statement,
                               const SeriesLabels& labels) {
  mysqlpp::UseQueryResult rows;
  if (!cudral.StreamQuery(statement, rows)) {
    std::cerr << "Error: Quav.Cudral database query failed" << std::endl;
    return 1;
  }
  const int valueField = FieldIndex(rows, "value");
  const int timeField = FieldIndex(rows, "Time");
  const int runField = FieldIndex(rows, "runID");
  if (valueField < 0 || timeField < 0 || runField < 0) {
    std::cerr << "Error: the Quav.Cudral query returns no value, Time or runID field.\n"
              << "Error: Quav.Cudral database query failed" << std::endl;
    return 1;
  }
  if (head_.empty()) {  // the table definitions are made when the run starts
    head_ = "insert into " + g_resultsTable.name + " (recnum, " + g_resultsTable.ColumnListSql() +
            ") values ";
  }
  const CBenchmarks& benchmark = *labels.benchmark;
  const SqlQuoter quote = output_.Quoter();
  quav::WriteTransaction transaction(output_.Connection());
  quav::BatchInsert batch(output_.Connection(), head_);
  long long count = 0;
  std::string tuple;
  std::string value;
  std::string time;
  std::string runID;
  try {
    while (MYSQL_ROW row = rows.fetch_raw_row()) {
      const unsigned long* lengths = rows.fetch_lengths();
      // A NULL is no time, value or run number: the row cannot be written as it stands.
      const auto text = [&](int field, const char* name, std::string& out) {
        if (row[field] == nullptr) throw ValueError(std::string("Error: Field ") + name + " is NULL");
        out.assign(row[field], lengths[field]);
      };
      try {
        time = "NULL";
        text(timeField, "Time", time);
        text(valueField, "value", value);
        text(runField, "runID", runID);
        const float hq = CalcHQ(value, benchmark.Benchmark);
        if (g_verbose) {
          Trace("ERMain:  Time " + time + ", Concentration " + value + ", Benchmark " +
                StreamText(benchmark.Benchmark) + ", HQ " + StreamText(hq) + ".");
        }
        FillResultRow(runID, time, labels.receptor, labels.CompID, labels.VEID, benchmark,
                      labels.timeBasis, hq);
        tuple = "(";
        quav::append_integer(tuple, nextRecnum_);
        tuple += ", ";
        g_resultsTable.AppendValues(tuple, quote);
        tuple += ")";
      } catch (const ValueError& e) {
        batch.flush();
        std::cerr << e.what() << " in the Quav.Cudral row of Time " << time << " of query '"
                  << statement << "'\nError inserting rows into Results." << std::endl;
        return 1;
      }
      batch.add(tuple);
      ++nextRecnum_;
      ++count;
    }
    if (cudral.Connection().errnum() != 0) {
      batch.flush();
      std::cerr << "Error:  Error executing query '" << statement << "'\n"
                << cudral.Connection().error() << "\nError: Quav.Cudral database query failed"
                << std::endl;
      return 1;
    }
    batch.flush();
    transaction.commit();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "CDBObject:  " << batch.last_statement() << " failed.\n"
              << e.what() << "\nError inserting rows into Results." << std::endl;
    return 1;
  }
  Trace("ERMain:  Number of records " + std::to_string(count));
  return 0;
}

}  // namespace verdance
