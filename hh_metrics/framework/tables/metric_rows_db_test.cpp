// The rows of a metric table against the throwaway server: by bulk execution and by statements the
// table receives the same rows, reals as the six significant digits the statements write; a row the
// table refuses stops both alike, with the rows before it written; a value that is no number drops
// its row; a value given to another column than its own (two of one kind swapped), of another kind
// than its column's, or a row of more or fewer values than columns, is refused before anything is
// sent.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "db_support.h"
#include "metric_rows.h"
#include "metric_tables.h"
#include "metrics_generator.h"

namespace quav {
namespace {

namespace qt = quav::testing;
using Rows = std::vector<std::vector<std::string>>;

class MetricRowsDb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bulk path opens a connection of its own with the run's user and password.
    ASSERT_EQ(credentials_from_env(credentials_), 0);
    run_ = std::make_unique<MetricsGenerator>(credentials_);
    for (const char* table : {"by_bulk", "by_statements"}) {
      qt::exec_script(metrics_.conn(),
                      std::string("create table ") + table +
                          " (id int not null primary key, code char(1) not null, risk_value float "
                          "not null);\n");
    }
  }

  MetricRows rows_of(const std::string& table) {
    return MetricRows(*run_, metrics_.conn(),
                      MetricTable(table,
                                  {{"id", "int not null", ValueKind::kInteger},
                                   {"code", "char(1) not null", ValueKind::kText},
                                   {"risk_value", "float not null", ValueKind::kReal}},
                                  {"id"}),
                      table == "by_bulk" ? MetricRows::Sending::kBulkWhereOffered
                                         : MetricRows::Sending::kStatements);
  }

  Rows rows(const std::string& sql) { return qt::query_rows(metrics_.conn(), sql); }
  std::string value(const std::string& sql) { return qt::query_value(metrics_.conn(), sql); }

  DbCredentials credentials_;
  std::unique_ptr<MetricsGenerator> run_;
  qt::ScratchDb metrics_{"hhm_rows"};
};

TEST_F(MetricRowsDb, BulkAndStatementsStoreTheSameRows) {
  // Reals over the range the metrics meet and beyond: ties of the sixth digit in decimal, values
  // whose six digits switch to the exponent form, below a millionth and in the millions, and
  // single-precision values (hazards are floats).
  std::vector<double> reals = {0.0,      -0.0,        1.0,          0.1234565,   1234565.0,
                               999999.5, 1e-7,        2.5e-7,       123456.75,   -42.4242425,
                               1e30,     -3.0000005,  0.999999949,  0.0001,      0.00009999995};
  for (int i = 1; i <= 2000; ++i) {
    reals.push_back(static_cast<float>(std::sin(i) * std::pow(10.0, i % 15 - 7)));
  }
  for (const char* table : {"by_bulk", "by_statements"}) {
    MetricRows written = rows_of(table);
    for (std::size_t i = 0; i < reals.size(); ++i) {
      written.integer("id", static_cast<long long>(i));
      written.text("code", i % 3 == 0 ? " " : (i % 3 == 1 ? "M" : "'"));
      written.real("risk_value", reals[i]);
      written.end_row();
    }
    written.flush();
    EXPECT_EQ(written.by_bulk(), std::string(table) == "by_bulk");  // a MariaDB server offers it
  }
  EXPECT_EQ(value("select count(*) from by_bulk"), std::to_string(reals.size()));
  EXPECT_EQ(value("select count(*) from by_bulk b join by_statements s using (id) where "
                  "b.code = s.code and b.risk_value = s.risk_value"),
            std::to_string(reals.size()));
  // Six significant digits as "%g" writes them: an exact tie goes to the even digit (1234565 is
  // written 1.23456e+06), and 0.1234565, just below the tie in binary, is written 0.123456.
  EXPECT_EQ(value("select count(*) from by_bulk where (id = 4 and risk_value = 1234560) or (id = 3 "
                  "and risk_value = cast(0.123456 as float))"),
            "2");
}

TEST_F(MetricRowsDb, ARefusedRowStopsEitherWayWithTheRowsBeforeIt) {
  std::string errors[2];
  int n = 0;
  for (const char* table : {"by_bulk", "by_statements"}) {
    MetricRows written = rows_of(table);
    // Row 6 holds a code too long for its column; rows go on being added after it, as a
    // calculator does until it hears of the refusal.
    try {
      for (int i = 1; i <= 10; ++i) {
        written.integer("id", i);
        written.text("code", i == 6 ? "XY" : "M");
        written.real("risk_value", i * 0.5);
        written.end_row();
      }
      written.flush();
      ADD_FAILURE() << "the row too long was taken in " << table;
    } catch (const mysqlpp::BadQuery& e) {
      errors[n++] = e.what();
    }
    EXPECT_TRUE(written.failed()) << table;
    EXPECT_EQ(value(std::string("select group_concat(id order by id) from ") + table), "1,2,3,4,5")
        << table;
  }
  EXPECT_NE(errors[0].find("Data too long for column 'code'"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0], errors[1]);
}

TEST_F(MetricRowsDb, AValueThatIsNoNumberDropsItsRow) {
  for (const char* table : {"by_bulk", "by_statements"}) {
    MetricRows written = rows_of(table);
    written.integer("id", 1);
    written.text("code", "M");
    EXPECT_THROW(written.real("risk_value", std::numeric_limits<double>::quiet_NaN()), std::domain_error);
    written.integer("id", 2);
    written.text("code", "F");
    EXPECT_THROW(written.real("risk_value", std::numeric_limits<double>::infinity()), std::domain_error);
    written.integer("id", 3);
    written.text("code", "F");
    written.real("risk_value", 0.25);
    written.end_row();
    written.flush();
    EXPECT_FALSE(written.failed());
    EXPECT_EQ(rows(std::string("select id, code, risk_value from ") + table),
              (Rows{{"3", "F", "0.25"}}))
        << table;
  }
}

TEST_F(MetricRowsDb, AValueOfAnotherKindOrCountIsRefusedAsAFaultOfTheCaller) {
  MetricRows written = rows_of("by_statements");
  // Each case adds the values of a row up to the one refused; flush() drops the row.
  const auto refusal = [&](const std::function<void()>& add) -> std::string {
    try {
      add();
    } catch (const std::logic_error& e) {
      written.flush();
      return e.what();
    }
    written.flush();
    return "";
  };
  EXPECT_NE(refusal([&] { written.text("id", "1"); }).find("for id, which takes an integer"),
            std::string::npos);
  EXPECT_NE(refusal([&] {
              written.integer("id", 1);
              written.real("code", 2.0);
            }).find("value 2 of a row of by_statements is a real for code, which takes a text"),
            std::string::npos);
  EXPECT_NE(refusal([&] {
              written.integer("id", 1);
              written.text("code", "M");
              written.real("risk_value", 0.5);
              written.integer("id", 4);
            }).find("value 4 of a row of by_statements, which has 3 columns"),
            std::string::npos);
  EXPECT_NE(refusal([&] {
              written.integer("id", 1);
              written.text("code", "M");
              written.end_row();
            }).find("with 2 values for 3 columns"),
            std::string::npos);
  written.integer("id", 5);
  written.text("code", "F");
  written.real("risk_value", 0.5);
  written.end_row();
  written.flush();
  EXPECT_EQ(rows("select id, code, risk_value from by_statements"), (Rows{{"5", "F", "0.5"}}));
}

TEST_F(MetricRowsDb, TwoColumnsOfOneKindSwappedAreRefused) {
  // A row of lcr whose facility and study area, or year and home sector, are given in each other's
  // place: the values are all integers, so only their columns tell the row from the right one.
  const std::string gender = "M";
  qt::exec_script(metrics_.conn(), lcr_table({false, false}).create_statement() + ";\n");
  MetricRows written(*run_, metrics_.conn(), lcr_table({false, false}),
                     MetricRows::Sending::kStatements);
  const struct {
    const char* what;
    std::function<void()> add;
    const char* refusal;
  } cases[] = {
      {"year and home sector swapped",
       [&] {
         written.integer("hsect", 4001);
         written.integer("year_num", 2002);
       },
       "value 1 of a row of lcr is given for hsect, where lcr has year_num"},
      {"study area and facility swapped",
       [&] {
         written.integer("year_num", 2002);
         written.integer("hsect", 4001);
         written.integer("FacilityID", 10);
         written.integer("StudyAreaID", 1);
       },
       "value 3 of a row of lcr is given for FacilityID, where lcr has StudyAreaID"},
  };
  for (const auto& c : cases) {
    try {
      c.add();
      ADD_FAILURE() << c.what << " was taken";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), c.refusal) << c.what;
    }
    written.flush();  // drops the row begun
  }
  // The row built from its key, each value under its own column, is taken.
  RowKey key;
  key.year = 2002;
  key.hsect = 4001;
  key.group[0] = 1;
  key.group[1] = 10;
  key.group[2] = 3;
  key.gender = &gender;
  key.race = 0;
  key.chemical = 5;
  key.chemical_group = 0;
  written.key(key);
  written.real("risk_value", 0.25);
  written.end_row();
  written.flush();
  EXPECT_EQ(rows("select year_num, hsect, StudyAreaID, FacilityID, SourceTypeID, gender, RaceID, "
                 "chemical_num, woe_id, risk_value from lcr"),
            (Rows{{"2002", "4001", "1", "10", "3", "M", "0", "5", "0", "0.25"}}));
}

}  // namespace
}  // namespace quav
