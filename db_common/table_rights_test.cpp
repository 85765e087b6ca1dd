// The rights a run needs on a database's tables, asked of the server by statements that change
// nothing: a user's grants as a shared server gives them, and a table that happens to bear the
// probe's name.
#include "table_rights.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include "db_connect.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

const std::vector<TableRight> kEvery = {TableRight::kSelect, TableRight::kInsert,
                                        TableRight::kUpdate, TableRight::kDelete,
                                        TableRight::kCreate, TableRight::kDrop,
                                        TableRight::kAlter,  TableRight::kIndex,
                                        TableRight::kCreateTemporary};

// A user of its own, dropped with its role when the test ends.
class TableRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qt::connect(admin_);
    qt::exec_script(admin_, "create user '" + user_ + "'@'localhost' identified by 'pw';\n"
                            "create role `" + user_ + "_role`;\n"
                            "grant `" + user_ + "_role` to '" + user_ + "'@'localhost';\n"
                            "set default role `" + user_ + "_role` for '" + user_ +
                                "'@'localhost';");
  }
  void TearDown() override {
    qt::exec_script(admin_, "drop user '" + user_ + "'@'localhost';\ndrop role `" + user_ +
                                "_role`;");
  }

  // The rights the user lacks on `table` of `database`, in a session made after `grants`.
  std::vector<TableRight> lacking(const std::string& database, const std::string& table) {
    mysqlpp::Connection conn(true);
    connect_to(conn, {user_, "pw"}, "");
    return lacking_table_rights(conn, database, table, kEvery);
  }

  mysqlpp::Connection admin_{true};
  std::string user_ = qt::unique_db_name("rights");
  qt::ScratchDb db_{"rights_db"};
};

TEST_F(TableRightsTest, TheRightsOfTheUsersGrantsAreFound) {
  using R = TableRight;
  // The database's name as a grant pattern ("_" escaped), and a pattern that takes in databases
  // not made yet.
  std::string pattern;
  for (char c : db_.name()) pattern += c == '_' ? std::string("\\_") : std::string(1, c);
  const std::string fresh = qt::unique_db_name("rights_new");
  const std::string prefix = "`" + fresh.substr(0, fresh.find('_')) + "\\_new%`";
  struct Case {
    std::string what;
    std::vector<std::string> grants;  // to the user, '%u' standing for its account or role
    std::string database;
    std::vector<TableRight> lacking;  // in the order of kEvery; DROP only when it can be told
  };
  const std::string user = "'" + user_ + "'@'localhost'";
  const std::string role = "`" + user_ + "_role`";
  const Case cases[] = {
      {"no grant", {}, db_.name(), {R::kSelect, R::kInsert, R::kUpdate, R::kDelete, R::kCreate,
                                    R::kAlter, R::kIndex, R::kCreateTemporary}},
      {"select on the database", {"select on `" + pattern + "`.* to " + user}, db_.name(),
       {R::kInsert, R::kUpdate, R::kDelete, R::kCreate, R::kAlter, R::kIndex,
        R::kCreateTemporary}},
      {"every right but drop, through a role",
       {"select, insert, update, delete, create, alter, index, create temporary tables on `" +
        pattern + "`.* to " + role},
       db_.name(), {R::kDrop}},
      // A least-privilege list that leaves out the work tables a run makes.
      {"every right but temporary tables",
       {"select, insert, update, delete, create, drop, alter, index on `" + pattern + "`.* to " +
        user},
       db_.name(), {R::kCreateTemporary}},
      {"every right on a pattern, a database not made yet",
       {"all on " + prefix + ".* to " + user}, fresh, {}},
      {"every right on one table does not make them the database's",
       {"all on `" + pattern + "`.`other` to " + user}, db_.name(),
       {R::kSelect, R::kInsert, R::kUpdate, R::kDelete, R::kCreate, R::kAlter, R::kIndex,
        R::kCreateTemporary}},
      {"every right globally", {"all on *.* to " + role}, fresh, {}},
  };
  qt::exec_script(admin_, "create table `" + db_.name() + "`.other (n int)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qt::exec_script(admin_, "revoke all privileges, grant option from " + user + ";\n"
                            "revoke all privileges, grant option from " + role + ";\n"
                            "grant " + role + " to " + user);
    for (const std::string& grant : c.grants) qt::exec_script(admin_, "grant " + grant);
    EXPECT_EQ(lacking(c.database, kAnyTable), c.lacking);
  }
  EXPECT_FALSE(qt::database_exists(admin_, fresh));
  EXPECT_EQ(qt::query_value(admin_, "select count(*) from information_schema.tables where "
                                    "table_schema = '" + db_.name() + "'"),
            "1");
}

TEST_F(TableRightsTest, AnInputIsReadableOnlyWhenItHoldsTheColumnsAndTheUserMaySelectThem) {
  qt::exec_script(db_.conn(), "create table input (n int, m int, k int);\n"
                              "insert into input values (1, 2, 3);");
  const std::string user = "'" + user_ + "'@'localhost'";
  const std::string db = "`" + db_.name() + "`";
  const std::string lacks = "User " + user_ + "@localhost may not read the %w of " + db_.name() +
                            ": it lacks the SELECT privilege there.";
  const std::vector<std::string> none;
  const std::vector<std::string> n_m = {"n", "m"};
  struct Case {
    std::string what;
    std::string grant;  // to the user
    std::string table;
    std::vector<std::string> columns;
    std::string refusal;  // verbatim when it opens with "The ", else what the user may not read
    std::string database = "";  // the test's own when empty
  };
  const Case cases[] = {
      {"select on the database", "select on " + db + ".*", "input", n_m, ""},
      {"select on the table alone", "select on " + db + ".input", "input", n_m, ""},
      {"select on the columns read", "select (n, m) on " + db + ".input", "input", n_m, ""},
      {"rows alone, a column grant", "select (k) on " + db + ".input", "input", none, ""},
      // The server tells a missing table only to a user who may read it.
      {"a table the database does not hold", "select on " + db + ".*", "absent", none,
       "The database " + db_.name() + " holds no table absent."},
      {"a database the server does not hold", "select on *.*", "input", none,
       "The server holds no database " + db_.name() + "_absent.", db_.name() + "_absent"},
      {"a column the table does not hold", "select on " + db + ".*", "input", {"n", "x", "y"},
       "The table input of " + db_.name() + " holds no columns x and y."},
      {"no grant", "usage on *.*", "input", none, "table input"},
      {"no grant, columns read", "usage on *.*", "input", n_m, "table input"},
      {"every right but select", "insert, update, delete, create, drop on " + db + ".*", "input",
       n_m, "table input"},
      {"select on another table, the table missing", "select on " + db + ".input", "absent",
       none, "table absent"},
      // A grant of some columns: a read of no column passes, as the run's own read would not.
      {"select on one column of two read", "select (n, k) on " + db + ".input", "input", n_m,
       "column m of the table input"},
      {"select on neither column read", "select (k) on " + db + ".input", "input",
       {"n", "m", "k"}, "columns n and m of the table input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qt::exec_script(admin_, "revoke all privileges, grant option from " + user + ";\ngrant " +
                                c.grant + " to " + user);
    mysqlpp::Connection conn(true);
    connect_to(conn, {user_, "pw"}, "");
    std::string refusal = c.refusal;
    if (!refusal.empty() && refusal.rfind("The ", 0) != 0) {
      refusal = lacks;
      refusal.replace(refusal.find("%w"), 2, c.refusal);
    }
    const std::string database = c.database.empty() ? db_.name() : c.database;
    EXPECT_EQ(read_refusal(conn, database, c.table, c.columns), refusal);
    if (c.columns.empty()) {
      EXPECT_EQ(table_read_refusal(conn, database, c.table), refusal);
    }
  }
  EXPECT_EQ(qt::query_value(db_.conn(), "select count(*) from input"), "1");
}

TEST_F(TableRightsTest, ATableThatBearsTheProbesNameKeepsItsRowsAndColumns) {
  qt::exec_script(db_.conn(), std::string("create table `") + kAnyTable +
                                  "` (n int, m varchar(3), primary key (n));\n"
                                  "insert into `" + kAnyTable + "` values (1, 'a'), (2, 'b');");
  const auto before = qt::table_checksums(admin_, db_.name());
  const std::string columns = "select group_concat(column_name order by ordinal_position) from "
                              "information_schema.columns where table_schema = '" + db_.name() +
                              "'";
  const std::string indexes = "select count(*) from information_schema.statistics where "
                              "table_schema = '" + db_.name() + "'";
  ASSERT_EQ(qt::query_value(admin_, indexes), "1");

  qt::exec_script(admin_, "grant all on `" + db_.name() + "`.* to '" + user_ + "'@'localhost'");
  EXPECT_EQ(lacking(db_.name(), kAnyTable), std::vector<TableRight>{});
  qt::exec_script(admin_, "revoke drop on `" + db_.name() + "`.* from '" + user_ + "'@'localhost'");
  EXPECT_EQ(lacking(db_.name(), kAnyTable), std::vector<TableRight>{TableRight::kDrop});

  EXPECT_EQ(qt::table_checksums(admin_, db_.name()), before);
  EXPECT_EQ(qt::query_value(admin_, columns), "n,m");
  EXPECT_EQ(qt::query_value(admin_, indexes), "1");
}

}  // namespace
}  // namespace quav
