// Layouts of the tables Verdance writes into the ER output database, and the statements that
// create them, insert a row of them and fill the name tables from their sources.
#include "output_tables.h"

#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "field_readers.h"
#include "sql_text.h"

namespace verdance {

// Each definition stays empty until DefineOutputTables fills it. It then holds the layout, the
// values of the one row being written, and the text of the last statement built on it, in sqlText.
CTableDef g_resultsTable;
CTableDef g_controlTable;
CTableDef g_timesTable;
CTableDef g_selectedTimesTable;
CTableDef g_selectedIterationsTable;
CTableDef g_chemicalNamesTable;
CTableDef g_receptorNamesTable;
CTableDef g_compNamesTable;
CTableDef g_veNamesTable;
CTableDef g_bmNamesTable;

// The order of the tests decides the kind. Auto-increment is checked first, so "int not null
// auto_increment" never counts as an integer. "int unsigned" and "smallint unsigned" contain
// "int", and "bool(...)" starts with "bool", so these are integers. Anything matching no test,
// such as "double" without the tested words, would fall through; "double" and "float" are real.
ColumnKind KindOfType(const std::string& type) {
  const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
  if (has("auto_increment")) return ColumnKind::kAutoIncrement;
  if (has("varchar") || type == "datetime") return ColumnKind::kQuoted;
  if (has("int") || type.rfind("bool", 0) == 0) return ColumnKind::kInteger;
  if (has("float") || has("double")) return ColumnKind::kReal;
  return ColumnKind::kVerbatim;
}

// The whole definition is reset first, so columns, source, select list and join from an earlier
// Define never survive.
void CTableDef::Define(const std::string& table, const std::string& primaryKey) {
  *this = CTableDef();
  name = table;
  key = primaryKey;
}

void CTableDef::AddColumn(const std::string& column, const std::string& type) {
  // The value starts empty until a SetColumn fills it.
  columns.push_back(ColumnDef{column, type, "", KindOfType(type)});
}

// ---------------------------------------------------------------------------------------------
// Values of the row being written

ColumnDef& CTableDef::FindColumn(const std::string& column) {
  // Called for every column of every Results row (millions a run), mostly with the name as
  // defined: that is tried first. Column names differ other than in case, so the column found
  // is also the first that matches without regard to case.
  for (auto& c : columns) {
    if (c.name == column) return c;
  }
  // The second pass is reached only when no name matched exactly. It compares only names of equal
  // length before the case-blind compare.
  for (auto& c : columns) {
    if (c.name.size() == column.size() && strcasecmp(c.name.c_str(), column.c_str()) == 0) return c;
  }
  // An unknown column ends the whole process with status 1 instead of throwing, so no caller can
  // recover from it.
  std::cerr << "Fatal Error: Field name " << column
            << " not found when trying to copy data value into table " << name << std::endl;
  std::exit(1);
}

void CTableDef::SetColumn(const std::string& column, const std::string& value) {
  FindColumn(column).value = value;
}

void CTableDef::SetColumn(const std::string& column, const char* value) {
  FindColumn(column).value = value;
}

// The text is cleared before append_integer, so the column holds only this number, in decimal.
void CTableDef::SetColumn(const std::string& column, long long value) {
  std::string& text = FindColumn(column).value;
  text.clear();
  quav::append_integer(text, value);
}

void CTableDef::SetColumn(const std::string& column, float value) {
  ColumnDef& target = FindColumn(column);
  // NaN and the infinities throw ValueError naming the column and table, so the row is refused
  // before any text is written.
  if (!std::isfinite(value)) {
    throw ValueError("Error: column " + target.name + " of table " + name +
                     " cannot take a value that is not a finite number.");
  }
  // The general format with six significant digits, as an output stream writes it by default
  // (to_chars with a precision writes what printf's %.6g writes).
  char buffer[32];
  // The float is widened to double and written with six significant digits. For example, 0.1f is
  // about 0.100000001490116 as a double and becomes "0.1", and 1234567.0f becomes "1.23457e+06".
  // Thirty-two bytes hold any such form.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                 std::chars_format::general, 6)
                       .ptr;
  target.value.assign(buffer, end);
}

// ---------------------------------------------------------------------------------------------
// Statements

long long CTableDef::IntegerValue(const ColumnDef& column) const {
  // Values come from input tables as text: only an integer may reach the statement, and it is
  // written back in decimal.
  if (const auto number = quav::parse_integer(column.value)) return *number;
  // For example, the value "007" parses and is written back as 7. Text such as "5 or 1=1" throws
  // here instead of reaching the statement.
  throw ValueError("Error: value '" + column.value + "' of column " + column.name + " in table " +
                   name + " is not an integer.");
}

double CTableDef::RealValue(const ColumnDef& column) const {
  // The value is only validated here; AppendValue writes the column's own text, not a reformatted
  // number.
  if (const auto number = quav::parse_real(column.value)) return *number;
  throw ValueError("Error: value '" + column.value + "' of column " + column.name + " in table " +
                   name + " is not a number.");
}

void CTableDef::AppendValue(const ColumnDef& column, std::string& out,
                            const SqlQuoter& quote) const {
  // Quoted kinds go through the caller's quoter. Integers are reparsed and written in decimal.
  // Verbatim and auto-increment text is appended unchanged.
  switch (column.kind) {
    case ColumnKind::kQuoted:
      quote(out, column.value);
      return;
    case ColumnKind::kInteger:
      quav::append_integer(out, IntegerValue(column));
      return;
    case ColumnKind::kReal:
      // This call is made only for its throw on text that is not a number.
      RealValue(column);
      out += column.value;
      return;
    case ColumnKind::kVerbatim:
    case ColumnKind::kAutoIncrement:
      out += column.value;
      return;
  }
}

bool CTableDef::FormatAssignment(const ColumnDef& column, std::string& sql,
                                 const SqlQuoter& quote) const {
  // Auto-increment columns get no assignment, so the server numbers them.
  if (column.kind == ColumnKind::kAutoIncrement) return false;
  sql += column.name;
  sql += " = ";
  AppendValue(column, sql, quote);
  return true;
}

// The statement is kept in sqlText and returned by reference. The reference stays valid only until
// the next statement is built on this definition.
const std::string& CTableDef::CreateSql() {
  std::string sql = "create table if not exists " + name + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i].name + " " + columns[i].type;
  }
  sql += key.empty() ? ")" : ", primary key(" + key + "))";
  sqlText = std::move(sql);
  return sqlText;
}

const std::string& CTableDef::InsertSql(const SqlQuoter& quote) {
  std::string sql = "insert into " + name + " set ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The separator follows only a written assignment that is not the last column. In Results,
    // recnum is skipped, and runID through HQ are joined by ", ".
    if (FormatAssignment(columns[i], sql, quote) && i + 1 < columns.size()) sql += ", ";
  }
  sqlText = std::move(sql);
  return sqlText;
}

// With a select list, its source columns are used in order; tblER_CompNames takes objid and
// objname as CompID and CompName. Otherwise each column is read as x.<same name>. "distinct"
// collapses the rows repeated by the join with many Results rows.
std::string CTableDef::FillNamesHead() const {
  std::string sql = "insert into " + name + " ( ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i].name;
  }
  sql += ") select distinct ";
  if (!selectList.empty()) return sql + selectList;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += "x." + columns[i].name + " ";
  }
  return sql;
}

// With no database, the source table is read from the connection's own database.
const std::string& CTableDef::FillNamesSql() { return FillNamesSql("", "Results"); }

const std::string& CTableDef::FillNamesSql(const std::string& database) {
  return FillNamesSql(database, "Results");
}

const std::string& CTableDef::FillNamesSql(const std::string& database,
                                           const std::string& keysTable) {
  // Only the database name is quoted; sourceTable is written as defined.
  const std::string source =
      database.empty() ? sourceTable : quav::quote_identifier(database) + "." + sourceTable;
  // For tblER_VENames with database d, this gives: insert into tblER_VENames ( VEID, VEName, PAC)
  // select distinct x.VEID , x.VEName , x.PAC  from <d quoted>.tblER_VE x, Results results where
  // results.VEID = x.VEID.
  sqlText =
      FillNamesHead() + " from " + source + " x, " + keysTable + " results where " + joinClause;
  return sqlText;
}

// This skips the same auto-increment columns in the same order as AppendValues, so the names here
// line up with the values written there.
std::string CTableDef::ColumnListSql() const {
  std::string sql;
  for (const auto& column : columns) {
    if (column.kind == ColumnKind::kAutoIncrement) continue;
    if (!sql.empty()) sql += ", ";
    sql += column.name;
  }
  return sql;
}

void CTableDef::AppendValues(std::string& out, const SqlQuoter& quote) const {
  bool first = true;
  for (const auto& column : columns) {
    if (column.kind == ColumnKind::kAutoIncrement) continue;
    if (!first) out += ", ";
    first = false;
    AppendValue(column, out, quote);
  }
}

// ---------------------------------------------------------------------------------------------
// The ten definitions

namespace {

struct Column {
  const char* name;
  const char* type;
};

// Source, select and join default to empty. FillNamesSql is then left with an empty source and
// join.
void DefineTable(CTableDef& table, const char* name, const char* key,
                 std::initializer_list<Column> columns, const char* source = "",
                 const char* select = "", const char* join = "") {
  table.Define(name, key);
  for (const auto& c : columns) table.AddColumn(c.name, c.type);
  table.sourceTable = source;
  table.selectList = select;
  table.joinClause = join;
}

}  // namespace

// This must run before any definition is used. Running it again redefines every table, since
// Define resets each one.
void DefineOutputTables() {
  DefineTable(g_chemicalNamesTable, "tblER_ChemicalNames", "chemid",
              {{"chemid", "int(11) not null"}, {"CAS", "varchar(50)"}, {"name", "varchar(100)"}},
              "Chemicals", "", "results.CAS = x.CAS");
  DefineTable(g_resultsTable, "Results", "recnum",
              {{"recnum", "int not null auto_increment"},
               {"runID", "int unsigned"},
               {"VEID", "int"},
               {"CompID", "int"},
               {"Receptor_ID", "int"},
               {"CAS", "varchar(50)"},
               {"Time", "datetime"},
               {"AbbrevBM", "varchar(5)"},
               {"BenchmarkID", "int"},
               {"TimeBasis", "varchar(4)"},
               {"HQ", "float"}});
  DefineTable(g_receptorNamesTable, "tblER_ReceptorNames", "Receptor_ID",
              {{"Receptor_ID", "int(11) not null"},
               {"Receptor_Name", "varchar(30)"},
               {"Receptor_Group", "varchar(20)"}},
              "tbl_receptor", "", "results.Receptor_ID = x.Receptor_ID");
  DefineTable(g_compNamesTable, "tblER_CompNames", "CompID",
              {{"CompID", "int(11) not null"}, {"CompName", "varchar(50)"}}, "objects",
              "x.objid, x.objname", "results.CompID = x.objid");
  DefineTable(g_veNamesTable, "tblER_VENames", "VEID",
              {{"VEID", "int(11) not null"}, {"VEName", "varchar(50)"}, {"PAC", "varchar(50)"}},
              "tblER_VE", "", "results.VEID = x.VEID");
  DefineTable(g_bmNamesTable, "tblER_BMNames", "BenchmarkID",
              {{"BenchmarkID", "int(11) not null"},
               {"BenchmarkName", "varchar(50)"},
               {"Benchmark", "double"},
               {"Units", "varchar(50)"},
               {"AbbrevBM", "varchar(5)"},
               {"Endpoint", "varchar(50)"},
               {"Effect", "varchar(50)"},
               {"IsUserDefined", "bool"},
               {"Dist_Parameter_1", "double"},
               {"Dist_Parameter_2", "double"},
               {"Dist_Parameter_3", "double"},
               {"Dist_Parameter_4", "double"},
               {"Dist_Parameter_5", "double"}},
              "tblER_Benchmarks", "",
              "results.BenchmarkID = x.BenchmarkID and results.AbbrevBM = x.AbbrevBM");
  // The recnum column here is not auto-increment, so each row must set it.
  DefineTable(g_timesTable, "times", "recnum",
              {{"recnum", "smallint unsigned not null"},
               {"begtime", "datetime "},
               {"endtime", "datetime "}});
  // A value longer than 20 characters (an output database name, say) must fit: the server runs
  // in strict mode and would refuse the row.
  static const std::string key = "varchar(" + std::to_string(kControlKeyWidth) + ") not null";
  // Both widths come from the shared constants. AddColumn keeps its own copy of each type text.
  static const std::string value = "varchar(" + std::to_string(kControlValueWidth) + ")";
  DefineTable(g_controlTable, "control", "control_info",
              {{"control_info", key.c_str()}, {"control_value", value.c_str()}});
  // An empty key makes CreateSql write no primary key clause.
  DefineTable(g_selectedIterationsTable, "selectediterations", "", {{"RunID", "int(11)"}});
  // selectedtimes has no key and no source, so only direct rows fill it.
  DefineTable(g_selectedTimesTable, "selectedtimes", "", {{"Time", "datetime"}});
}

// The index columns are joined in their declared order, separated by ", ".
std::string ResultsIndexColumnList() {
  std::string list;
  for (const char* column : kResultsIndexColumns) {
    list += std::string(list.empty() ? "" : ", ") + column;
  }
  return list;
}

}  // namespace verdance
