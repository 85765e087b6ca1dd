// The Results writer stores the rows that the one-row insert statements of the table definition
// store, by bulk execution and by multi-row statements alike, keeps the rows before a refused one,
// and writes the key table of many series in statements of bounded size.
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

quav::DbCredentials Credentials() {
  quav::DbCredentials credentials;
  EXPECT_EQ(quav::credentials_from_env(credentials), 0);
  return credentials;
}

TEST(ResultsWriter, BothWaysOfSendingStoreTheRowsTheInsertStatementsStore) {
  DefineOutputTables();
  const quav::DbCredentials credentials = Credentials();
  qt::ScratchDb text("ver_text");
  qt::ScratchDb bulk("ver_bulk");
  qt::ScratchDb statements("ver_statements");
  for (auto* db : {&text, &bulk, &statements}) {
    qt::exec_script(db->conn(), g_resultsTable.CreateSql());
  }

  CBenchmarks benchmark;
  benchmark.CAS = "it's-7 \u00b5";  // a quote to escape, a character beyond ASCII
  benchmark.AbbrevBM = "TW";
  benchmark.BenchmarkID = 2;
  ResultsWriter bulkWriter(credentials, bulk.name());
  ResultsWriter statementWriter(credentials, statements.name(),
                                ResultsWriter::Sending::kStatements);
  const auto addRow = [&] {
    bulkWriter.AddRow();
    statementWriter.AddRow();
  };
  const SqlQuoter quote = [&](std::string& out, std::string_view value) {
    quav::append_sql_quote(text.conn(), out, value);
  };
  // Hazard quotients over the whole range of single precision, and values whose six digits
  // round up to the next power of ten. Enough rows that the statements take several.
  std::mt19937 random(20050601);
  std::vector<float> quotients = {0.0f,   9.999995f, 9.9999949f, 0.1234565f,
                                  1e-38f, 3.4e38f,   -1.5f,      1234565.0f, 1.5e6f};
  while (quotients.size() < 7000) {
    const float mantissa = std::uniform_real_distribution<float>(1.0f, 10.0f)(random);
    quotients.push_back(mantissa *
                        std::pow(10.0f, std::uniform_int_distribution<int>(-37, 37)(random)));
  }
  int hour = 0;
  for (float hq : quotients) {
    char time[32];  // a different time for every row
    std::snprintf(time, sizeof time, "2001-01-%02d %02d:%02d:00", 1 + hour / 1440, hour % 24,
                  hour / 24 % 60);
    FillResultRow(std::to_string(1 + hour % 3), time, 102, "0011", "7", benchmark, "avg", hq);
    text.conn().query().exec(g_resultsTable.InsertSql(quote));
    addRow();
    ++hour;
  }
  ASSERT_EQ(bulkWriter.Finish(), 0);
  ASSERT_EQ(statementWriter.Finish(), 0);
  // The throwaway server is MariaDB, which offers bulk execution.
  EXPECT_TRUE(bulkWriter.SendsInBulk());
  EXPECT_FALSE(statementWriter.SendsInBulk());

  const std::string n = std::to_string(quotients.size());
  const auto sameRows = [&](qt::ScratchDb& a, qt::ScratchDb& b) {
    // Every column equal, recnum included, the float compared as stored.
    return qt::query_value(a.conn(), "select count(*) from Results a join `" + b.name() +
                                         "`.Results b using (recnum, runID, VEID, CompID, "
                                         "Receptor_ID, CAS, Time, AbbrevBM, BenchmarkID, "
                                         "TimeBasis) where a.HQ <=> b.HQ");
  };
  for (auto* db : {&bulk, &statements}) {
    SCOPED_TRACE(db->name());
    EXPECT_EQ(qt::query_value(db->conn(), "select count(*) from Results"), n);
    EXPECT_EQ(sameRows(*db, text), n);
    EXPECT_EQ(qt::query_value(db->conn(), "select count(*) from Results where CompID = 11 and "
                                           "CAS = 'it''s-7 \u00b5'"),
              n);
  }
  EXPECT_EQ(sameRows(bulk, statements), n);

  // A value its column refuses, between rows that fit: the rows before it are written, those
  // after it are not, and both ways name its statement in the same words.
  std::string errors[2];
  const std::string after = std::to_string(quotients.size() + 2);
  ResultsWriter* writers[] = {&bulkWriter, &statementWriter};
  for (int w = 0; w < 2; ++w) {
    for (const char* basis : {"avg", "inst", "instant", "avg"}) {
      FillResultRow("1", "2002-01-01 00:00:00", 102, "11", "7", benchmark, basis, 0.5f);
      writers[w]->AddRow();
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(writers[w]->Finish(), 1);
    errors[w] = ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(errors[0].rfind("CDBObject:  insert into Results (recnum, runID, VEID, CompID, "
                            "Receptor_ID, CAS, Time, AbbrevBM, BenchmarkID, TimeBasis, HQ) values "
                            "(" + std::to_string(quotients.size() + 3) +
                                ", 1, 7, 11, 102, 'it\\'s-7 \u00b5', '2002-01-01 00:00:00', 'TW', "
                                "2, 'instant', 0.5) failed.\nData too long for column 'TimeBasis'",
                            0),
            0u)
      << errors[0];
  EXPECT_NE(errors[0].find("\nError inserting rows into Results.\n"), std::string::npos);
  EXPECT_EQ(errors[1], errors[0]);
  for (auto* db : {&bulk, &statements}) {
    EXPECT_EQ(qt::query_value(db->conn(), "select max(recnum) from Results"), after);
    EXPECT_EQ(qt::query_value(db->conn(), "select count(*) from Results"), after);
  }

  // A value that is no number never reaches the writer's blocks.
  FillResultRow("x1", "2002-01-01 00:00:00", 102, "11", "7", benchmark, "avg", 0.5f);
  EXPECT_THROW(bulkWriter.AddRow(), ValueError);
  EXPECT_THROW(statementWriter.AddRow(), ValueError);
  EXPECT_EQ(bulkWriter.Finish(), 0);
  EXPECT_EQ(statementWriter.Finish(), 0);
  EXPECT_EQ(qt::query_value(bulk.conn(), "select count(*) from Results"), after);
}

TEST(ResultsWriter, TheKeyTableOfManySeriesGoesInStatementsOfBoundedSize) {
  // One row in each of 6000 series, each with a key of its own (about 100 bytes written as a
  // tuple): 600 kB of keys, more than one statement may carry. In a single statement, a few
  // tens of thousands of series outgrow the server's packet limit and the run fails.
  DefineOutputTables();
  const quav::DbCredentials credentials = Credentials();
  qt::ScratchDb db("ver_keys");
  qt::exec_script(db.conn(), g_resultsTable.CreateSql());
  CDBObject cudral(credentials);
  DBWriteObject output(credentials, true);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(cudral.Connect(db.name()), 0);
  ASSERT_EQ(output.Connect(db.name()), 0);
  ::testing::internal::GetCapturedStderr();

  CBenchmarks benchmark;
  benchmark.CAS = std::string(40, 'c') + "-7440-43-9";  // the column's 50 characters
  benchmark.AbbrevBM = "SOIL";
  benchmark.BenchmarkID = 1000001;
  benchmark.Benchmark = 0.5f;
  constexpr int kSeries = 6000;
  ResultsWriter writer(credentials, db.name());
  for (int i = 0; i < kSeries; ++i) {
    const SeriesLabels labels{std::to_string(1000000 + i), "1000002", 1000003, &benchmark, "avg",
                              "SOIL1000001"};
    ASSERT_EQ(writer.WriteSeries(cudral,
                                 "select '2001-06-01 00:00:00' as time, 1.5 as value, 7 as runid",
                                 labels),
              0);
  }
  ASSERT_EQ(writer.Finish(), 0);

  const auto inserts = [&] {
    return std::stol(qt::query_rows(output.Connection(),
                                    "show session status like 'Com_insert'").at(0).at(1));
  };
  const long before = inserts();
  ASSERT_TRUE(writer.WriteKeyTable(output, "result_keys"));
  EXPECT_GE(inserts() - before, 2);
  // The keys are those of the rows written, one row each: the union of both is no larger.
  const std::string key = "VEID, CompID, Receptor_ID, CAS, BenchmarkID, AbbrevBM";
  EXPECT_EQ(qt::query_value(output.Connection(), "select count(*) from (select " + key +
                                                     " from result_keys union select " + key +
                                                     " from Results) k"),
            std::to_string(kSeries));
  EXPECT_EQ(qt::query_value(output.Connection(), "select count(*) from result_keys"),
            std::to_string(kSeries));
}

}  // namespace
}  // namespace verdance
