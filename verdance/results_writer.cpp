// The hazard quotient rows of one time series, computed and written into Results.
#include "results_writer.h"

#include <iostream>

#include "field_readers.h"
#include "sql_template.h"
#include "sql_text.h"
#include "trace.h"

namespace verdance {

namespace {

// Rows sent in one execution: about 1.5 MB of values. Series are not sent one by one, since most
// are shorter than this and each execution is a round trip and a commit; while the server stores
// one block the run computes the next.
constexpr std::size_t kRowsPerExecute = 16384;

// The columns of Results that the name tables join, in the order of the key table.
const char* const kKeyColumns[] = {"VEID", "CompID",      "Receptor_ID",
                                   "CAS",  "BenchmarkID", "AbbrevBM"};

// Matches the name exactly, with case, unlike SetColumn, so each entry of kKeyColumns and each
// name passed here must be spelled as the Results layout spells it; a name no column has throws
// logic_error.
const ColumnDef& ResultsColumn(const char* name) {
  for (const auto& column : g_resultsTable.columns) {
    if (column.name == name) return column;
  }
  throw std::logic_error(std::string("no Results column ") + name);
}

// The concentration of a Cudral row's value text; ValueError for a text that is no number.
double Concentration(const std::string& value) {
  // An empty result means the text holds no number; the ValueError carries the text so the row can
  // be named in WriteSeries's report.
  const auto concentration = quav::parse_real(value);
  if (!concentration) throw ValueError("Error: Field value holds no number ('" + value + "')");
  return *concentration;
}

}  // namespace

// Divides in double and narrows only the quotient: concentration 2.5 over benchmark 0.5 gives
// 5.0f. A zero benchmark gives an infinite or NaN quotient, which SetColumn then refuses with
// ValueError.
float CalcHQ(double concentration, float benchmark) {
  return static_cast<float>(concentration / static_cast<double>(benchmark));
}

// Sets every Results column but the auto-increment recnum. runID, VEID and CompID arrive as text
// and are checked as integers only when AddRow reads them, so a bad one is refused there, not
// here.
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

// Nothing is connected here; the first AddRow opens the sending path.
ResultsWriter::ResultsWriter(const quav::DbCredentials& credentials, const std::string& database,
                             Sending sending)
    : credentials_(credentials), database_(database), sending_(sending) {}

// Finish reports its own write errors; the catch keeps anything else it throws from leaving a
// destructor.
ResultsWriter::~ResultsWriter() {
  try {
    Finish();
  } catch (...) {
    // Already on a way out; what ends the run is reported by its own step.
  }
}

// Returns at once once a path is open, so AddRow may call it for every row. When the bulk path is
// not offered, the row statements are used instead.
void ResultsWriter::Open() {
  if (bulk_ || statements_) return;
  if (sending_ == Sending::kBulkWhereOffered) {
    std::vector<quav::BulkInsert::Column> columns;
    for (const auto& column : g_resultsTable.columns) {
      switch (column.kind) {
        // recnum is sent as an ordinary integer, since the writer numbers rows itself with
        // nextRecnum_.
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
          // Bulk columns carry only integers, reals and texts, so a column whose value is SQL text
          // has no form here.
          throw std::logic_error("a Results column whose values are SQL: " + column.name);
      }
    }
    auto bulk = std::make_unique<quav::BulkInsert>(credentials_, database_, g_resultsTable.name,
                                                   std::move(columns), kRowsPerExecute);
    if (bulk->bulk_offered()) {
      bulk_ = std::move(bulk);
      return;
    }
  }
  OpenStatements();
}

void ResultsWriter::OpenStatements() {
  try {
    // A connection failure becomes a BulkInsertError with an empty statement, which
    // ReportWriteError reports as a failure to open the database.
    quav::connect_to(connection_, credentials_, database_);
    // The head and every tuple are those of the one-row statement that BulkInsert names for a
    // refused row, so either path reports a refused row in the same words.
    std::string head = "insert into " + g_resultsTable.name + " (";
    // The list names recnum too, because AddTuple writes nextRecnum_ in its place.
    for (std::size_t i = 0; i < g_resultsTable.columns.size(); ++i) {
      head += (i > 0 ? ", " : "") + g_resultsTable.columns[i].name;
    }
    statements_ = std::make_unique<quav::BatchInsert>(connection_, head + ") values ");
  } catch (const mysqlpp::Exception& e) {
    throw quav::BulkInsertError(e.what(), "");
  }
}

// Each call writes the current values of g_resultsTable as one row; FillResultRow must have set
// them.
void ResultsWriter::AddRow() {
  Open();
  // Every value is read before the first one is added, so a refused value adds nothing.
  const auto& columns = g_resultsTable.columns;
  numbers_.resize(columns.size());
  // A VEID of "12abc" raises ValueError in this loop, before AddTuple or any add_ call, so no half
  // row enters the pending block.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind == ColumnKind::kInteger) {
      numbers_[i].integer = g_resultsTable.IntegerValue(columns[i]);
    } else if (columns[i].kind == ColumnKind::kReal) {
      numbers_[i].real = g_resultsTable.RealValue(columns[i]);
    }
  }
  if (!bulk_) {
    AddTuple();
    ++nextRecnum_;
    return;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    switch (columns[i].kind) {
      case ColumnKind::kAutoIncrement:
        bulk_->add_integer(nextRecnum_);
        break;
      case ColumnKind::kInteger:
        bulk_->add_integer(numbers_[i].integer);
        break;
      case ColumnKind::kReal:
        bulk_->add_real(numbers_[i].real);
        break;
      case ColumnKind::kQuoted:
      case ColumnKind::kVerbatim:
        bulk_->add_text(columns[i].value);
        break;
    }
  }
  bulk_->end_row();
  // Both paths number rows from nextRecnum_, so recnum values come from this writer, not from the
  // server.
  ++nextRecnum_;
}

// tuple_ is reused for every row. For a row numbered 1 it reads "(1, 3, 12, 7, 5, ...)", texts
// escaped by the output connection.
void ResultsWriter::AddTuple() {
  const auto& columns = g_resultsTable.columns;
  tuple_ = "(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) tuple_ += ", ";
    switch (columns[i].kind) {
      case ColumnKind::kAutoIncrement:
        quav::append_integer(tuple_, nextRecnum_);
        break;
      case ColumnKind::kInteger:
        quav::append_integer(tuple_, numbers_[i].integer);
        break;
      case ColumnKind::kReal:
        quav::append_real(tuple_, numbers_[i].real);
        break;
      case ColumnKind::kQuoted:
      case ColumnKind::kVerbatim:
        quav::append_sql_quote(connection_, tuple_, columns[i].value);
        break;
    }
  }
  tuple_ += ")";
  try {
    statements_->add(tuple_);
  } catch (const mysqlpp::Exception& e) {
    throw quav::BulkInsertError(e.what(), statements_->last_statement());
  }
}

// Either path may hold rows not yet sent; a statement failure is rewrapped with the statement that
// failed so the report can name it.
void ResultsWriter::Flush() {
  if (bulk_) bulk_->flush();
  if (!statements_) return;
  try {
    statements_->flush();
  } catch (const mysqlpp::Exception& e) {
    throw quav::BulkInsertError(e.what(), statements_->last_statement());
  }
}

// 0 when all pending rows were stored, 1 after a write failure has been reported.
int ResultsWriter::Finish() {
  try {
    Flush();
    return 0;
  } catch (const quav::BulkInsertError& e) {
    ReportWriteError(e);
    return 1;
  }
}

// An empty statement marks a failed connection from OpenStatements; otherwise the failed insert
// statement is printed.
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
  // count aliases lastSeriesRows_, so the member holds the rows written so far even when the
  // series ends early.
  long long& count = lastSeriesRows_;
  count = 0;
  long long negatives = 0;  // of this series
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
        // Reset so a row whose Time is NULL is reported as of Time NULL, not with the previous
        // row's time.
        time = "NULL";
        text(timeField, "Time", time);
        text(valueField, "value", value);
        text(runField, "runID", runID);
        const double concentration = Concentration(value);
        const float hq = CalcHQ(concentration, benchmark.Benchmark);
        if (g_verbose) {
          Trace("ERMain:  Time " + time + ", Concentration " + value + ", Benchmark " +
                StreamText(benchmark.Benchmark) + ", HQ " + StreamText(hq) + ".");
        }
        FillResultRow(runID, time, labels.receptor, labels.CompID, labels.VEID, benchmark,
                      labels.timeBasis, hq);
        // A negative concentration is still written; it is only counted and noted.
        AddRow();
        if (concentration < 0) {
          // negatives is per series: the first negative of a series adds one to the series count,
          // every one to the row count.
          if (negatives++ == 0) ++negatives_.series;
          ++negatives_.count;
          NoteNegative(hq, value, time, runID, labels);
        }
      } catch (const ValueError& e) {
        // Rows already added are sent before the report; a write failure here goes to the outer
        // catch.
        Flush();
        std::cerr << e.what() << " in the Quav.Cudral row of Time " << time << " of query '"
                  << statement << "'\nError inserting rows into Results." << std::endl;
        return 1;
      }
      // Counts only rows that reached AddRow without error.
      ++count;
    }
    // fetch_raw_row also ends on a failed fetch, so the error number tells a broken stream from
    // the last row.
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
  // Every row of a series shares its labels, so the last row's values give the series' key.
  // Integer columns are read back in decimal, so VEID "012" and "12" give the same key text.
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

void ResultsWriter::NoteNegative(float quotient, const std::string& concentration,
                                 const std::string& time, const std::string& runID,
                                 const SeriesLabels& labels) {
  NegativeConcentrations& n = negatives_;
  // Keeps only the lowest quotient over all series; the first negative is always taken because hq
  // is still empty.
  if (!n.hq.empty() && quotient >= n.lowest) return;
  n.lowest = quotient;
  // The HQ text just formatted by SetColumn, as it was written into Results.
  n.hq = ResultsColumn("HQ").value;
  n.concentration = concentration;
  n.time = time;
  n.runID = runID;
  n.key = labels.key;
  n.CAS = labels.benchmark->CAS;
  n.VEID = labels.VEID;
  n.CompID = labels.CompID;
}

// Builds a temporary table with the key columns' types, copied from Results by a select that
// returns no rows, and fills it with the collected keys, so FillNamesSql(database, keysTable) can
// join names without reading Results. False after a failed statement, reported by the failing
// step.
bool ResultsWriter::WriteKeyTable(DBWriteObject& output, const std::string& keysTable) const {
  std::string columns;
  for (const char* column : kKeyColumns)
    columns += std::string(columns.empty() ? "" : ", ") + column;
  if (!output.Execute("drop temporary table if exists " + keysTable) ||
      !output.Execute("create temporary table " + keysTable + " select " + columns + " from " +
                      g_resultsTable.name + " limit 0")) {
    return false;
  }
  // With no keys the table stays empty, and a fill joined to it inserts no names.
  if (keys_.empty()) return true;
  quav::BatchInsert batch(output.Connection(),
                          "insert into " + keysTable + " (" + columns + ") values ");
  try {
    std::string tuple;
    for (const auto& key : keys_) {
      tuple = "(";
      for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0) tuple += ", ";
        // Text keys are escaped by the output connection; integer keys were already turned into
        // decimal text in WriteSeries.
        if (ResultsColumn(kKeyColumns[i]).kind == ColumnKind::kQuoted) {
          output.Quote(tuple, key[i]);
        } else {
          tuple += key[i];  // an integer in decimal
        }
      }
      tuple += ")";
      batch.add(tuple);
    }
    batch.flush();
  } catch (const mysqlpp::Exception& e) {
    // Names the statement that failed, in the words ReportWriteError uses.
    std::cerr << "CDBObject:  " << batch.last_statement() << " failed.\n" << e.what() << std::endl;
    return false;
  }
  return true;
}

}  // namespace verdance
