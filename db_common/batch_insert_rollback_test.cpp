// Multi-row inserts on a server that takes back a session's whole transaction when one of its
// statements gives up waiting for a row lock (innodb_rollback_on_timeout), as some sites run.
#include <gtest/gtest.h>
#include <mysqld_error.h>

#include "batch_insert.h"
#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

TEST(BatchInsertRollbackOnTimeout, ALockWaitThatTookBackTheTransactionSendsNothingAgain) {
  // Rows 1 to 5 are written in the writer's transaction; another session holds row 201
  // uncommitted. The writer's statement of rows 200 and 201 gives up waiting for it after a
  // second, and the server takes the whole transaction back. Sent again one at a time, row 200
  // would be written alone, without rows 1 to 5.
  qt::ScratchDb db("hh_rollback");
  ASSERT_EQ(qt::query_value(db.conn(), "select @@innodb_rollback_on_timeout"), "1");
  qt::exec_script(db.conn(), "create table t (v int not null, primary key (v)) engine=InnoDB;\n"
                             "insert into t values (100);");
  mysqlpp::Connection other(true), writer(true);
  qt::connect(other, db.name());
  qt::connect(writer, db.name());
  qt::exec_script(other, "start transaction;\ninsert into t values (201);");
  qt::query_rows(writer, "set session innodb_lock_wait_timeout = 1");
  {
    WriteTransaction transaction(writer);
    BatchInsert insert(writer, "insert into t (v) values ");
    for (int v = 1; v <= 5; ++v) insert.add("(" + std::to_string(v) + ")");
    insert.flush();
    insert.add("(200)");
    insert.add("(201)");
    try {
      insert.flush();
      ADD_FAILURE() << "the statement must give up waiting";
    } catch (const mysqlpp::BadQuery& e) {
      EXPECT_EQ(e.errnum(), ER_LOCK_WAIT_TIMEOUT);
      EXPECT_EQ(std::string(e.what()),
                "Lock wait timeout exceeded; try restarting transaction (the statement that "
                "waited: insert into t (v) values (200) ... (2 rows))");
    }
  }
  qt::exec_script(other, "rollback;");
  EXPECT_EQ(qt::query_value(db.conn(), "select group_concat(v order by v) from t"), "100");
}

}  // namespace
}  // namespace quav
