// The Results writer stores the rows that the one-row insert statements of the table definition
// store, and keeps the rows before a refused one.
#include "results_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "db_support.h"
#include "sql_text.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

TEST(ResultsWriter, StoresTheRowsTheInsertStatementsStore) {
  DefineOutputTables();
  quav::DbCredentials credentials;
  ASSERT_EQ(quav::credentials_from_env(credentials), 0);
  qt::ScratchDb text("ver_text");
  qt::ScratchDb bulk("ver_bulk");
  for (auto* db : {&text, &bulk}) qt::exec_script(db->conn(), g_resultsTable.CreateSql());

  CBenchmarks benchmark;
  benchmark.CAS = "it's-7 \u00b5";  // a quote to escape, a character beyond ASCII
  benchmark.AbbrevBM = "TW";
  benchmark.BenchmarkID = 2;
  ResultsWriter writer(credentials, bulk.name());
  const SqlQuoter quote = [&](std::string& out, std::string_view value) {
    quav::append_sql_quote(text.conn(), out, value);
  };
  // Hazard quotients over the whole range of single precision, and values whose six digits
  // round up to the next power of ten.
  std::mt19937 random(20050601);
  std::vector<float> quotients = {0.0f,   9.999995f, 9.9999949f, 0.1234565f,
                                  1e-38f, 3.4e38f,   -1.5f,      1234565.0f};
  while (quotients.size() < 3000) {
    const float mantissa = std::uniform_real_distribution<float>(1.0f, 10.0f)(random);
    quotients.push_back(mantissa *
                        std::pow(10.0f, std::uniform_int_distribution<int>(-37, 37)(random)));
  }
  int hour = 0;
  for (float hq : quotients) {
    char time[32];  // a different time for every row
    std::snprintf(time, sizeof time, "2001-01-01 %02d:%02d:%02d", hour % 24, hour / 24 % 60,
                  hour / 1440);
    FillResultRow(std::to_string(1 + hour % 3), time, 102, "0011", "7", benchmark, "avg", hq);
    text.conn().query().exec(g_resultsTable.InsertSql(quote));
    writer.AddRow();
    ++hour;
  }
  ASSERT_EQ(writer.Finish(), 0);

  const std::string n = std::to_string(quotients.size());
  EXPECT_EQ(qt::query_value(bulk.conn(), "select count(*) from Results"), n);
  // Every column equal, the float compared as stored.
  EXPECT_EQ(qt::query_value(bulk.conn(),
                            "select count(*) from Results b join `" + text.name() +
                                "`.Results t using (recnum, runID, VEID, CompID, Receptor_ID, CAS, "
                                "Time, AbbrevBM, BenchmarkID, TimeBasis) where b.HQ <=> t.HQ"),
            n);
  EXPECT_EQ(qt::query_value(bulk.conn(),
                            "select count(*) from Results where CompID = 11 and "
                            "CAS = 'it''s-7 \u00b5'"),
            n);

  // A value its column refuses: the rows before it are written, and its statement is named.
  FillResultRow("1", "2002-01-01 00:00:00", 102, "11", "7", benchmark, "instant", 0.5f);
  writer.AddRow();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(writer.Finish(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      err.rfind("CDBObject:  insert into Results (recnum, runID, VEID, CompID, Receptor_ID, "
                "CAS, Time, AbbrevBM, BenchmarkID, TimeBasis, HQ) values (3001, 1, 7, 11, "
                "102, 'it\\'s-7 \u00b5', '2002-01-01 00:00:00', 'TW', 2, 'instant', 0.5) failed.\n"
                "Data too long for column 'TimeBasis'",
                0),
      0u)
      << err;
  EXPECT_NE(err.find("\nError inserting rows into Results.\n"), std::string::npos) << err;
  EXPECT_EQ(qt::query_value(bulk.conn(), "select count(*) from Results"), n);

  // A value that is no number never reaches the writer's blocks.
  FillResultRow("x1", "2002-01-01 00:00:00", 102, "11", "7", benchmark, "avg", 0.5f);
  EXPECT_THROW(writer.AddRow(), ValueError);
  EXPECT_EQ(writer.Finish(), 0);
  EXPECT_EQ(qt::query_value(bulk.conn(), "select count(*) from Results"), n);
}

}  // namespace
}  // namespace verdance
