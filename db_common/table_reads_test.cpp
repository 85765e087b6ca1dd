// A declaration of reads, probed as a user granted exactly what it declares, and compared with what
// that user's sessions then read, as the programs' tests compare theirs.
#include "table_reads.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include "db_connect.h"
#include "db_support.h"
#include "lock_wait.h"

namespace quav {
namespace {

namespace qt = quav::testing;

TEST(TableReads, AUserGrantedTheDeclaredColumnsPassesTheCheckAndTheLogShowsWhatWasRead) {
  qt::ScratchDb db("reads");
  qt::ScratchUser user("reads_user");
  qt::exec_script(db.conn(), "create table Persons (person int, age int, hsect varchar(9));\n"
                             "create table counties (county int);\n"
                             "insert into Persons values (1, 40, 'a');");
  // The README names the first table "persons": the database spells it its own way.
  const std::vector<TableRead> reads = {{"persons", {"person", "age"}}, {"counties", {}}};
  qt::grant_reads(db.conn(), user.account(), db.name(),
                  {{"Persons", {"person", "age"}}, {"counties", {}}});

  mysqlpp::Connection conn(true);
  connect_to(conn, user.credentials(), db.name());
  const TableNames tables(conn, {"persons", "counties"});
  EXPECT_EQ(reads_refusal(conn, db.name(), tables, reads), "");
  // A column the grant leaves out is refused by name, as the run's read of it would be.
  EXPECT_EQ(reads_refusal(conn, db.name(), tables, {{"persons", {"person", "hsect"}}}),
            "User " + user.name() + "@localhost may not read the column hsect of the table " +
                tables("persons") + " of " + db.name() + ": it lacks the SELECT privilege there.");
  EXPECT_EQ(select_list({"persons", {"person", "age"}}), "`person`, `age`");

  // The run reads person alone: age is declared and unused, counties unread; the check's own
  // statements count for nothing.
  store_statement(conn, "select person from " + tables("persons"));
  const std::vector<std::string> statements = qt::logged_statements(db.conn(), user.name());
  EXPECT_EQ(qt::unused_reads(statements, reads),
            (std::vector<std::string>{"persons.age", "counties"}));
}

}  // namespace
}  // namespace quav
