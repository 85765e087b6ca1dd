// Input tables looked up whatever letter case their database gives them: on the usual test server,
// which folds table names, and once more on the one that tells them apart (CaseSensitiveNames.).
#include "table_names.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

class TableNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The branch is the one the registration asked for: a server of the other setting fails the
    // test instead of turning it into the other test.
    ASSERT_EQ(qt::query_value(db_.conn(), "select @@lower_case_table_names"), folds_ ? "1" : "0");
    qt::exec_script(db_.conn(),
                    "create table Mixed_Case (n int);\n"
                    "create table lower_only (n int);\n"
                    "create view A_View as select n from lower_only;\n");
  }

  const bool folds_ = !qt::registered_for_case_sensitive_names();
  qt::ScratchDb db_{"tbl_names"};
};

TEST_F(TableNamesTest, FoundInAnyLetterCaseWhereTheServerTellsNamesApart) {
  const std::vector<std::string> readme = {"mixed_case", "LOWER_ONLY", "a_view", "Absent"};
  // The database's own spellings on a server that tells names apart; the names as given on one
  // that folds them, which finds them so.
  const std::vector<std::string> found =
      folds_ ? readme : std::vector<std::string>{"Mixed_Case", "lower_only", "A_View", "Absent"};
  const TableNames here(db_.conn(), readme);
  mysqlpp::Connection other(true);
  qt::connect(other);
  const TableNames by_name(other, readme, db_.name());
  for (std::size_t i = 0; i < readme.size(); ++i) {
    EXPECT_EQ(here(readme[i]), found[i]);
    EXPECT_EQ(by_name(readme[i]), found[i]);
  }
  EXPECT_EQ(here.ambiguous(), "");
  EXPECT_EQ(here.refusal(db_.name()), "");
  // Every name a statement uses is looked up, and so checked for a second spelling, first.
  EXPECT_THROW(here("mixed_CASE"), std::logic_error);
}

TEST_F(TableNamesTest, TwoSpellingsOfOneTableAreNamedTogether) {
  if (folds_) GTEST_SKIP() << "a server that folds names holds one table under one name";
  qt::exec_script(db_.conn(), "create table twice (n int);\ncreate table Twice (n int);\n");
  const TableNames names(db_.conn(), {"TWICE", "lower_only"});
  EXPECT_EQ(names.ambiguous(), "Twice and twice");
  EXPECT_EQ(names.refusal(db_.name()),
            "The database " + db_.name() +
                " holds the tables Twice and twice, whose names differ only in letter case: the "
                "run reads each of them under one name and cannot tell which is meant. Drop or "
                "rename all but one of them.");
}

TEST_F(TableNamesTest, NothingIsLookedUpWithoutAConnection) {
  // The run's first statement on such a connection then fails with its own message.
  mysqlpp::Connection unconnected(true);
  const TableNames names(unconnected, {"OutputUnits"});
  EXPECT_EQ(names("OutputUnits"), "OutputUnits");
  EXPECT_EQ(names.ambiguous(), "");
}

}  // namespace
}  // namespace quav
