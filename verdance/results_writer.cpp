// The hazard quotient rows of one time series, computed and written into Results.
#include "results_writer.h"

#include <iostream>

#include "field_readers.h"
#include "sql_template.h"
#include "trace.h"

namespace verdance {

namespace {

// Rows sent in one execution: about 1.5 MB of values. Series are not sent one by one, since most
// are shorter than this and each execution is a round trip and a commit.
constexpr std::size_t kRowsPerExecute = 16384;

// The columns of Results that the name tables join, in the order of the key table.
const char* const kKeyColumns[] = {"VEID", "CompID",      "Receptor_ID",
                                   "CAS",  "BenchmarkID", "AbbrevBM"};

const ColumnDef& ResultsColumn(const char* name) {
  for (const auto& column : g_resultsTable.columns) {
    if (column.name == name) return column;
  }
  throw std::logic_error(std::string("no Results column ") + name);
}

}  // namespace

float CalcHQ(const std::string& value, float benchmark) {
  const auto concentration = quav::parse_real(value);
  if (!concentration) throw ValueError("Error: Field value holds no number ('" + value + "')");
  return static_cast<float>(*concentration / static_cast<double>(benchmark));
}

void FillResultRow(const std::string& runID, const std::string& time, int receptor,
                   const std::string& CompID, const std::string& VEID, const CBenchmarks& benchmark,
                   const std::string& timeBasis, float hq) {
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

ResultsWriter::ResultsWriter(const quav::DbCredentials& credentials, const std::string& database)
    : credentials_(credentials), database_(database) {}

void ResultsWriter::Open() {
  if (insert_) return;
  std::vector<quav::BulkInsert::Column> columns;
  for (const auto& column : g_resultsTable.columns) {
    switch (column.kind) {
      case ColumnKind::kAutoIncrement:  // numbered here
      case ColumnKind::kInteger:
        columns.push_back({column.name, quav::BulkInsert::Kind::kInteger});
        break;
      case ColumnKind::kReal:
        columns.push_back({column.name, quav::BulkInsert::Kind::kReal});
        break;
      case ColumnKind::kQuoted:
        columns.push_back({column.name, quav::BulkInsert::Kind::kText});
        break;
      case ColumnKind::kVerbatim:
        throw std::logic_error("a Results column whose values are SQL: " + column.name);
    }
  }
  insert_ = std::make_unique<quav::BulkInsert>(credentials_, database_, g_resultsTable.name,
                                               std::move(columns), kRowsPerExecute);
}

void ResultsWriter::AddRow() {
  Open();
  // Every value is read before the first one is added, so a refused value adds nothing.
  const auto& columns = g_resultsTable.columns;
  numbers_.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind == ColumnKind::kInteger) {
      numbers_[i].integer = g_resultsTable.IntegerValue(columns[i]);
    } else if (columns[i].kind == ColumnKind::kReal) {
      numbers_[i].real = g_resultsTable.RealValue(columns[i]);
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    switch (columns[i].kind) {
      case ColumnKind::kAutoIncrement:
        insert_->add_integer(nextRecnum_);
        break;
      case ColumnKind::kInteger:
        insert_->add_integer(numbers_[i].integer);
        break;
      case ColumnKind::kReal:
        insert_->add_real(numbers_[i].real);
        break;
      case ColumnKind::kQuoted:
      case ColumnKind::kVerbatim:
        insert_->add_text(columns[i].value);
        break;
    }
  }
  insert_->end_row();
  ++nextRecnum_;
}

void ResultsWriter::Flush() {
  if (insert_) insert_->flush();
}

int ResultsWriter::Finish() {
  try {
    Flush();
    return 0;
  } catch (const quav::BulkInsertError& e) {
    ReportWriteError(e);
    return 1;
  }
}

void ResultsWriter::ReportWriteError(const quav::BulkInsertError& e) const {
  if (e.statement().empty()) {
    std::cerr << "Error:  Error opening database " << database_ << "; ; " << e.what();
  } else {
    std::cerr << "CDBObject:  " << e.statement() << " failed.\n" << e.what();
  }
  std::cerr << "\nError inserting rows into Results." << std::endl;
}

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
  const CBenchmarks& benchmark = *labels.benchmark;
  long long count = 0;
  std::string value;
  std::string time;
  std::string runID;
  try {
    while (MYSQL_ROW row = rows.fetch_raw_row()) {
      const unsigned long* lengths = rows.fetch_lengths();
      // A NULL is no time, value or run number: the row cannot be written as it stands.
      const auto text = [&](int field, const char* name, std::string& out) {
        if (row[field] == nullptr)
          throw ValueError(std::string("Error: Field ") + name + " is NULL");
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
        AddRow();
      } catch (const ValueError& e) {
        Flush();
        std::cerr << e.what() << " in the Quav.Cudral row of Time " << time << " of query '"
                  << statement << "'\nError inserting rows into Results." << std::endl;
        return 1;
      }
      ++count;
    }
    if (cudral.Connection().errnum() != 0) {
      Flush();
      std::cerr << "Error:  Error executing query '" << statement << "'\n"
                << cudral.Connection().error() << "\nError: Quav.Cudral database query failed"
                << std::endl;
      return 1;
    }
  } catch (const quav::BulkInsertError& e) {
    ReportWriteError(e);
    return 1;
  }
  if (count > 0) {
    std::vector<std::string> key;
    for (const char* name : kKeyColumns) {
      const ColumnDef& column = ResultsColumn(name);
      key.push_back(column.kind == ColumnKind::kInteger
                        ? std::to_string(g_resultsTable.IntegerValue(column))
                        : column.value);
    }
    keys_.insert(std::move(key));
  }
  Trace("ERMain:  Number of records " + std::to_string(count));
  return 0;
}

bool ResultsWriter::WriteKeyTable(DBWriteObject& output, const std::string& keysTable) const {
  std::string columns;
  for (const char* column : kKeyColumns)
    columns += std::string(columns.empty() ? "" : ", ") + column;
  if (!output.Execute("drop temporary table if exists " + keysTable) ||
      !output.Execute("create temporary table " + keysTable + " select " + columns + " from " +
                      g_resultsTable.name + " limit 0")) {
    return false;
  }
  if (keys_.empty()) return true;
  std::string insert = "insert into " + keysTable + " (" + columns + ") values ";
  bool firstRow = true;
  for (const auto& key : keys_) {
    insert += firstRow ? "(" : ", (";
    firstRow = false;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (i > 0) insert += ", ";
      if (ResultsColumn(kKeyColumns[i]).kind == ColumnKind::kQuoted) {
        output.Quote(insert, key[i]);
      } else {
        insert += key[i];  // an integer in decimal
      }
    }
    insert += ")";
  }
  return output.Execute(insert);
}

}  // namespace verdance
