// Layouts of the tables Verdance writes into the ER output database, and the statements that
// create them, insert a row of them and fill the name tables from their sources.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace verdance {

// Appends `value` to `out` as a single-quoted SQL literal escaped by the connection's client
// library; the caller that owns the connection supplies it.
using SqlQuoter = std::function<void(std::string& out, std::string_view value)>;

// A value that its column cannot take: text in an integer column, NaN in a float column.
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a value of a column is written into a statement; follows from the column's type text.
enum class ColumnKind {
  kAutoIncrement,  // left to the server
  kQuoted,         // varchar, and "datetime" written exactly so: a quoted, escaped text
  kInteger,        // any int type and bool: an integer, written in decimal
  kReal,           // float and double: a finite number
  kVerbatim,  // anything else ("datetime " with its blank): the program's own SQL (now(), NULL)
};

ColumnKind KindOfType(const std::string& type);

struct ColumnDef {
  std::string name;
  std::string type;   // as written into the create statement
  std::string value;  // of the row being written, as SQL text before quoting
  ColumnKind kind = ColumnKind::kVerbatim;
};

class CTableDef {
 public:
  std::vector<ColumnDef> columns;
  std::string name;
  std::string key;          // primary-key column list; empty: none
  std::string selectList;   // of the name-fill statement; empty: every column as x.<column>
  std::string joinClause;   // joins the source rows (alias x) to results
  std::string sourceTable;  // where the name rows come from
  std::string sqlText;      // the statement composed last

  // Empties the definition and gives it its name and key.
  void Define(const std::string& table, const std::string& primaryKey);
  void AddColumn(const std::string& column, const std::string& type);

  // Sets the value of the first column whose name matches without regard to case. A name no
  // column has is a programming error: it ends the process with exit status 1.
  void SetColumn(const std::string& column, const std::string& value);
  void SetColumn(const std::string& column, const char* value);
  void SetColumn(const std::string& column, long long value);
  void SetColumn(const std::string& column, int value) { SetColumn(column, (long long)value); }
  // Six significant digits in the general format (0.1234567 is stored as 0.123457). NaN and
  // infinity raise ValueError: they never reach a statement.
  void SetColumn(const std::string& column, float value);

  // Appends "<name> = <value>" for one column; false (nothing appended) for an auto_increment
  // column. Raises ValueError for a value its integer or real column cannot take.
  bool FormatAssignment(const ColumnDef& column, std::string& sql, const SqlQuoter& quote) const;

  const std::string& CreateSql();
  // "insert into <name> set a = ..., b = ..." of the current values; raises ValueError.
  const std::string& InsertSql(const SqlQuoter& quote);
  // Without a database the source table is the ER output database's own; a database name is
  // written as a back-quoted identifier. Results is aliased results, the name the joins use.
  const std::string& FillNamesSql();
  const std::string& FillNamesSql(const std::string& database);

  // The same fill with the rows of `keysTable` standing for those of results (aliased results,
  // so the join is the definition's): a table that holds the distinct key values of Results
  // gives the same name rows without reading every result row. An empty database: the ER
  // output database's own source table.
  const std::string& FillNamesSql(const std::string& database, const std::string& keysTable);

  // The multi-row form of InsertSql for writers of many rows: the column list of every column
  // that InsertSql assigns ("runID, VEID, ...") and their current values in the same order
  // ("7, 12, 'x', ..."), formatted as InsertSql formats them.
  std::string ColumnListSql() const;
  void AppendValues(std::string& out, const SqlQuoter& quote) const;

  // The current value of an integer or a real column as the number InsertSql writes; raises
  // ValueError as InsertSql does.
  long long IntegerValue(const ColumnDef& column) const;
  double RealValue(const ColumnDef& column) const;

 private:
  void AppendValue(const ColumnDef& column, std::string& out, const SqlQuoter& quote) const;
  ColumnDef& FindColumn(const std::string& column);
  std::string FillNamesHead() const;
};

// The widths, in characters, of the columns of the `control` table (g_controlTable), which every
// line of the control file must fit.
inline constexpr std::size_t kControlKeyWidth = 50;
inline constexpr std::size_t kControlValueWidth = 255;

// The ten tables, defined by DefineOutputTables at the start of the run.
extern CTableDef g_resultsTable;
extern CTableDef g_controlTable;
extern CTableDef g_timesTable;
extern CTableDef g_selectedTimesTable;
extern CTableDef g_selectedIterationsTable;
extern CTableDef g_chemicalNamesTable;
extern CTableDef g_receptorNamesTable;
extern CTableDef g_compNamesTable;
extern CTableDef g_veNamesTable;
extern CTableDef g_bmNamesTable;

void DefineOutputTables();

// The columns of the unique index results_index of Results, in its order, and as the list its
// create statement names ("RunID, VEID, ...").
inline constexpr const char* kResultsIndexColumns[] = {
    "RunID", "VEID", "CompID", "Receptor_ID", "CAS", "Time", "AbbrevBM", "BenchmarkID",
    "TimeBasis"};
std::string ResultsIndexColumnList();

}  // namespace verdance
