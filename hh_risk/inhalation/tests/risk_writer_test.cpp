// The risk row writer against the throwaway server: loads and insert statements store the same
// rows, a load the server refuses falls back to statements, and a row a statement refuses ends
// the writing with exactly the rows before it, whichever way the stretch went first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "db_support.h"
#include "risk_writer.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

const std::string kColumns = "(recnum, p_recnum, year_num, FacilityID, chemical_num, risk_value)";

// Two risk tables with a few columns of each kind the run writes: integers, a nullable integer and
// the float risk value.
struct RiskDb {
  qt::ScratchDb db{"hh_rw"};
  RiskDb() {
    for (const char* table : {"cancer_risk", "noncancer_risk"}) {
      qt::exec_script(db.conn(), std::string("create table ") + table +
                                     " (recnum int not null auto_increment, p_recnum int not null, "
                                     "year_num smallint unsigned not null, FacilityID smallint "
                                     "unsigned, chemical_num smallint unsigned not null, "
                                     "risk_value float not null, primary key (recnum));");
    }
  }
  // Every column, the risk value as the double that holds the stored float exactly.
  Rows rows(const char* table) {
    return qt::query_rows(db.conn(), std::string("select recnum, p_recnum, year_num, FacilityID, "
                                                 "chemical_num, cast(risk_value as double) from ") +
                                         table + " order by recnum");
  }
};

// Values the run writes: six significant digits in the general format, from the smallest
// subnormal float to the largest, with negative values, zeros and NULL facilities.
const char* const kRiskTexts[] = {"3.57143e-08", "0.2", "-7.14286e-08", "0", "-0", "1e-45",
                                  "1.17549e-38", "3.40282e+38", "123457", "0.00015", "1e+06"};

// Feeds `records` exposure records to `writer` the way the record pass does: record r has a
// cancer row when r is not a multiple of 4 and a hazard row when it is not a multiple of 5; every
// 997th record number is a gap with a note. `bad_year_at` gets a year that year_num cannot hold.
int feed(RiskWriter& writer, long long records, long long bad_year_at = 0) {
  for (long long r = 1; r <= records; ++r) {
    if (r % 997 == 0) {
      writer.note(r, "gap at record # " + std::to_string(r));
      continue;
    }
    const std::string year = r == bad_year_at ? "-1" : std::to_string(1 + r % 2);
    const std::string facility = r % 3 == 0 ? std::string(kNullValue) : std::to_string(r % 50);
    const std::string head = std::to_string(r) + "," + year + "," + facility + "," +
                             std::to_string(1 + r % 8) + ",";
    const char* risk = kRiskTexts[r % std::size(kRiskTexts)];
    if (r % 4 != 0) writer.add(RiskTable::kCancer, r, head + risk);
    if (r % 5 != 0) writer.add(RiskTable::kNoncancer, r, head + risk);
    if (writer.full()) {
      if (writer.write() != 0) return 1;
    } else {
      writer.pump();
    }
  }
  return writer.finish();
}

DbCredentials credentials() {
  DbCredentials c;
  EXPECT_EQ(credentials_from_env(c), 0);
  return c;
}

// Switches the server's local infile off while it lives. The server is shared with tests running
// alongside; a run of the program that meets the switch falls back to statements and stores the
// same rows, so they cannot tell.
class LocalInfileOff {
 public:
  LocalInfileOff() {
    qt::connect(admin_);
    qt::exec_script(admin_, "set global local_infile = 0;");
  }
  ~LocalInfileOff() { qt::exec_script(admin_, "set global local_infile = 1;"); }

 private:
  mysqlpp::Connection admin_{true};
};

// 40000 records make several stretches of either table.
constexpr long long kRecords = 40000;

TEST(RiskWriter, LoadsAndStatementsStoreTheSameRowsAndNotes) {
  RiskDb loaded, stated, refused;
  ::testing::internal::CaptureStderr();
  RiskWriter loads(loaded.db.conn(), kColumns);
  loads.open_loads(credentials(), loaded.db.name());
  ASSERT_TRUE(loads.loading());
  ASSERT_EQ(feed(loads, kRecords), 0);
  EXPECT_TRUE(loads.loading());
  const std::string loaded_notes = ::testing::internal::GetCapturedStderr();

  ::testing::internal::CaptureStderr();
  RiskWriter statements(stated.db.conn(), kColumns);
  ASSERT_FALSE(statements.loading());
  ASSERT_EQ(feed(statements, kRecords), 0);
  const std::string stated_notes = ::testing::internal::GetCapturedStderr();

  // The server refuses the loads of the first stretch, which then goes by statements like the rest.
  std::string refused_notes;
  {
    const LocalInfileOff off;
    ::testing::internal::CaptureStderr();
    RiskWriter writer(refused.db.conn(), kColumns);
    writer.open_loads(credentials(), refused.db.name());
    EXPECT_TRUE(writer.loading());
    EXPECT_EQ(feed(writer, kRecords), 0);
    EXPECT_FALSE(writer.loading());
    refused_notes = ::testing::internal::GetCapturedStderr();
  }

  for (const char* table : {"cancer_risk", "noncancer_risk"}) {
    SCOPED_TRACE(table);
    const Rows rows = stated.rows(table);
    EXPECT_EQ(loaded.rows(table), rows);
    EXPECT_EQ(refused.rows(table), rows);
    // Record r's rows, numbered from 1 without a gap: 3 in 4 records have a cancer row, 4 in 5 a
    // hazard row, less the gaps.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().at(0), std::to_string(rows.size()));
  }
  // 30000 records are not multiples of 4, less the 30 of the 40 gaps (997 k) that are not; 32000
  // are not multiples of 5, less the 32 gaps that are not.
  EXPECT_EQ(stated.rows("cancer_risk").size(), 29970u);
  EXPECT_EQ(stated.rows("noncancer_risk").size(), 31968u);
  // The stored values are the floats nearest to the texts: record 5 holds 1e-45, the smallest
  // subnormal float, 2^-149.
  EXPECT_EQ(qt::query_value(stated.db.conn(), "select cast(risk_value as double) from cancer_risk "
                                              "where p_recnum = 5"),
            "1.401298464324817e-45");
  EXPECT_EQ(qt::query_value(stated.db.conn(), "select count(*) from cancer_risk where FacilityID "
                                              "is null"),
            qt::query_value(stated.db.conn(), "select count(*) from cancer_risk where p_recnum % 3 "
                                              "= 0"));
  std::string expected_notes;
  for (long long r = 997; r <= kRecords; r += 997) {
    expected_notes += "gap at record # " + std::to_string(r) + "\n";
  }
  EXPECT_EQ(loaded_notes, expected_notes);
  EXPECT_EQ(stated_notes, expected_notes);
  EXPECT_EQ(refused_notes, expected_notes);
}

TEST(RiskWriter, ARowAStatementWouldRefuseEndsTheWritingWithTheRowsBeforeIt) {
  // A load stores year -1 as 0 with a warning and goes on; the stretch is taken back and written
  // by statements, which refuse the row. Record 25001 has a cancer row (25001 % 4 = 1) and comes
  // after a few stretches; its hazard row is never written, as the cancer row comes first.
  constexpr long long kBad = 25001;
  RiskDb loaded, stated;
  ::testing::internal::CaptureStderr();
  RiskWriter loads(loaded.db.conn(), kColumns);
  loads.open_loads(credentials(), loaded.db.name());
  ASSERT_TRUE(loads.loading());
  EXPECT_EQ(feed(loads, kRecords, kBad), 1);
  const std::string loaded_err = ::testing::internal::GetCapturedStderr();

  ::testing::internal::CaptureStderr();
  RiskWriter statements(stated.db.conn(), kColumns);
  EXPECT_EQ(feed(statements, kRecords, kBad), 1);
  const std::string stated_err = ::testing::internal::GetCapturedStderr();

  const std::string message = "Error writing to output microenvironment database for "
                              "cancer_risk. Out of range value for column 'year_num'";
  EXPECT_NE(loaded_err.find(message), std::string::npos) << loaded_err;
  // The notes of the records before it come first; none after it.
  EXPECT_NE(loaded_err.find("gap at record # 24925\n" + message), std::string::npos) << loaded_err;
  EXPECT_EQ(loaded_err.find("gap at record # 25922"), std::string::npos) << loaded_err;
  EXPECT_EQ(loaded_err, stated_err);
  for (const char* table : {"cancer_risk", "noncancer_risk"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(loaded.rows(table), stated.rows(table));
    // 25000 is a multiple of 4 and of 5: 24999 is the last record before it with either row.
    EXPECT_EQ(qt::query_value(loaded.db.conn(), std::string("select max(p_recnum) from ") + table),
              std::to_string(kBad - 2));
  }
}

}  // namespace
}  // namespace quav
