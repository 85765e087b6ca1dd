// The statements of the output table definitions: create, insert (quoting, skipped
// auto-increment, integers and floats) and the name-table fills.
#include "output_tables.h"

#include <gtest/gtest.h>

#include <limits>

namespace verdance {
namespace {

// Stands in for the connection's escaping, which the database tests use: quotes the text and
// doubles a quote inside, so the tests see where a value was quoted.
void TestQuote(std::string& out, std::string_view value) {
  out += '\'';
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

class OutputTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { DefineOutputTables(); }
};

TEST_F(OutputTablesTest, CreateStatementsOfEveryTable) {
  // Written from the table layouts: columns in order, type texts as given (the blank after the
  // times' "datetime" kept), the primary key clause only where a key is given.
  const std::pair<CTableDef*, const char*> cases[] = {
      {&g_resultsTable,
       "create table if not exists Results (recnum int not null auto_increment, runID int "
       "unsigned, VEID int, CompID int, Receptor_ID int, CAS varchar(50), Time datetime, AbbrevBM "
       "varchar(5), BenchmarkID int, TimeBasis varchar(4), HQ float, primary key(recnum))"},
      {&g_controlTable,
       "create table if not exists control (control_info varchar(50) not null, control_value "
       "varchar(255), primary key(control_info))"},
      {&g_timesTable,
       "create table if not exists times (recnum smallint unsigned not null, begtime datetime , "
       "endtime datetime , primary key(recnum))"},
      {&g_selectedTimesTable, "create table if not exists selectedtimes (Time datetime)"},
      {&g_selectedIterationsTable, "create table if not exists selectediterations (RunID int(11))"},
      {&g_chemicalNamesTable,
       "create table if not exists tblER_ChemicalNames (chemid int(11) not null, CAS "
       "varchar(50), name varchar(100), primary key(chemid))"},
      {&g_receptorNamesTable,
       "create table if not exists tblER_ReceptorNames (Receptor_ID int(11) not null, "
       "Receptor_Name varchar(30), Receptor_Group varchar(20), primary key(Receptor_ID))"},
      {&g_compNamesTable,
       "create table if not exists tblER_CompNames (CompID int(11) not null, CompName "
       "varchar(50), primary key(CompID))"},
      {&g_veNamesTable,
       "create table if not exists tblER_VENames (VEID int(11) not null, VEName varchar(50), PAC "
       "varchar(50), primary key(VEID))"},
      {&g_bmNamesTable,
       "create table if not exists tblER_BMNames (BenchmarkID int(11) not null, BenchmarkName "
       "varchar(50), Benchmark double, Units varchar(50), AbbrevBM varchar(5), Endpoint "
       "varchar(50), Effect varchar(50), IsUserDefined bool, Dist_Parameter_1 double, "
       "Dist_Parameter_2 double, Dist_Parameter_3 double, Dist_Parameter_4 double, "
       "Dist_Parameter_5 double, primary key(BenchmarkID))"},
  };
  for (const auto& [table, expected] : cases) EXPECT_EQ(table->CreateSql(), expected);
}

TEST_F(OutputTablesTest, InsertQuotesTextsAndDatetimeAndSkipsTheAutoIncrementColumn) {
  g_resultsTable.SetColumn("RUNID", "3");   // names match without regard to case
  g_resultsTable.SetColumn("VEID", "012");  // an integer from input, written back in decimal
  g_resultsTable.SetColumn("CompID", "7");
  g_resultsTable.SetColumn("Receptor_ID", 5);
  g_resultsTable.SetColumn("CAS", "O'Brien-1");
  g_resultsTable.SetColumn("Time", "2001-01-01 01:00:00");
  g_resultsTable.SetColumn("AbbrevBM", "D");
  g_resultsTable.SetColumn("BenchmarkID", 4);
  g_resultsTable.SetColumn("TimeBasis", "avg");
  g_resultsTable.SetColumn("HQ", 0.1234567f);
  EXPECT_EQ(g_resultsTable.InsertSql(TestQuote),
            "insert into Results set runID = 3, VEID = 12, CompID = 7, Receptor_ID = 5, CAS = "
            "'O''Brien-1', Time = '2001-01-01 01:00:00', AbbrevBM = 'D', BenchmarkID = 4, "
            "TimeBasis = 'avg', HQ = 0.123457");
  // The multi-row form carries the same values in the same order.
  EXPECT_EQ(g_resultsTable.ColumnListSql(),
            "runID, VEID, CompID, Receptor_ID, CAS, Time, AbbrevBM, BenchmarkID, TimeBasis, HQ");
  std::string values;
  g_resultsTable.AppendValues(values, TestQuote);
  EXPECT_EQ(values, "3, 12, 7, 5, 'O''Brien-1', '2001-01-01 01:00:00', 'D', 4, 'avg', 0.123457");

  // "datetime " with its blank takes the program's own now() and NULL unquoted.
  g_timesTable.SetColumn("recnum", 1);
  g_timesTable.SetColumn("begtime", "now()");
  g_timesTable.SetColumn("endtime", "NULL");
  EXPECT_EQ(g_timesTable.InsertSql(TestQuote),
            "insert into times set recnum = 1, begtime = now(), endtime = NULL");
}

TEST_F(OutputTablesTest, FloatsTakeSixSignificantDigitsInTheGeneralFormat) {
  // Worked by the %g rule: exponent below -4 or from 6 on gives the exponential form, trailing
  // zeros removed.
  const std::pair<float, const char*> cases[] = {
      {0.1234567f, "0.123457"},
      {1234567.0f, "1.23457e+06"},
      {123456.0f, "123456"},
      {100.0f, "100"},
      {0.5f, "0.5"},
      {2.0f / 3.0f, "0.666667"},
      {1e-7f, "1e-07"},
      {0.0001f, "0.0001"},
      {-2.5e-5f, "-2.5e-05"},
      {0.0f, "0"},
  };
  for (const auto& [value, text] : cases) {
    g_resultsTable.SetColumn("HQ", value);
    EXPECT_EQ(g_resultsTable.columns.back().value, text) << value;
  }
  EXPECT_THROW(g_resultsTable.SetColumn("HQ", std::numeric_limits<float>::quiet_NaN()), ValueError);
  EXPECT_THROW(g_resultsTable.SetColumn("HQ", std::numeric_limits<float>::infinity()), ValueError);
}

TEST_F(OutputTablesTest, AnIntegerColumnTakesOnlyAnInteger) {
  for (const char* bad : {"12abc", "1.5", "", "NULL", "1 or 1=1", " 12"}) {
    g_veNamesTable.SetColumn("VEID", bad);
    try {
      g_veNamesTable.InsertSql(TestQuote);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Error: value '") + bad +
                                           "' of column VEID in table tblER_VENames is not an "
                                           "integer.");
    }
  }
  g_bmNamesTable.SetColumn("Benchmark", "0.5); drop table x; --");
  EXPECT_THROW(g_bmNamesTable.InsertSql(TestQuote), ValueError);
}

TEST_F(OutputTablesTest, AnUnknownColumnEndsTheProcess) {
  EXPECT_EXIT(g_resultsTable.SetColumn("nosuch", "1"), ::testing::ExitedWithCode(1),
              "^Fatal Error: Field name nosuch not found when trying to copy data value into "
              "table Results\n$");
}

TEST_F(OutputTablesTest, NameFillsWithAndWithoutADatabase) {
  EXPECT_EQ(g_veNamesTable.FillNamesSql(),
            "insert into tblER_VENames ( VEID, VEName, PAC) select distinct x.VEID , x.VEName , "
            "x.PAC  from tblER_VE x, Results results where results.VEID = x.VEID");
  EXPECT_EQ(g_receptorNamesTable.FillNamesSql("eco-effects"),
            "insert into tblER_ReceptorNames ( Receptor_ID, Receptor_Name, Receptor_Group) select "
            "distinct x.Receptor_ID , x.Receptor_Name , x.Receptor_Group  from "
            "`eco-effects`.tbl_receptor x, Results results where results.Receptor_ID = "
            "x.Receptor_ID");
  EXPECT_EQ(g_chemicalNamesTable.FillNamesSql("cudral_1"),
            "insert into tblER_ChemicalNames ( chemid, CAS, name) select distinct x.chemid , "
            "x.CAS , x.name  from `cudral_1`.Chemicals x, Results results where results.CAS = "
            "x.CAS");
  // The select list replaces the x. columns; a back-quote in a database name is doubled.
  EXPECT_EQ(g_compNamesTable.FillNamesSql("cud`x"),
            "insert into tblER_CompNames ( CompID, CompName) select distinct x.objid, x.objname "
            "from `cud``x`.objects x, Results results where results.CompID = x.objid");
  // Results is joined under the name results; the run joins a table of its distinct keys so.
  EXPECT_EQ(g_veNamesTable.FillNamesSql("", "result_keys"),
            "insert into tblER_VENames ( VEID, VEName, PAC) select distinct x.VEID , x.VEName , "
            "x.PAC  from tblER_VE x, result_keys results where results.VEID = x.VEID");
  EXPECT_EQ(g_chemicalNamesTable.FillNamesSql("cudral_1", "result_keys"),
            "insert into tblER_ChemicalNames ( chemid, CAS, name) select distinct x.chemid , "
            "x.CAS , x.name  from `cudral_1`.Chemicals x, result_keys results where results.CAS = "
            "x.CAS");
  EXPECT_EQ(g_bmNamesTable.FillNamesSql(),
            "insert into tblER_BMNames ( BenchmarkID, BenchmarkName, Benchmark, Units, AbbrevBM, "
            "Endpoint, Effect, IsUserDefined, Dist_Parameter_1, Dist_Parameter_2, "
            "Dist_Parameter_3, Dist_Parameter_4, Dist_Parameter_5) select distinct x.BenchmarkID "
            ", x.BenchmarkName , x.Benchmark , x.Units , x.AbbrevBM , x.Endpoint , x.Effect , "
            "x.IsUserDefined , x.Dist_Parameter_1 , x.Dist_Parameter_2 , x.Dist_Parameter_3 , "
            "x.Dist_Parameter_4 , x.Dist_Parameter_5  from tblER_Benchmarks x, Results results "
            "where results.BenchmarkID = x.BenchmarkID and results.AbbrevBM = x.AbbrevBM");
}

}  // namespace
}  // namespace verdance
