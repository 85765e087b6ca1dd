// The table an insert statement's head names, as the look-ups after a failed statement name it.
#include "failed_inserts.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

TEST(FailedInserts, TheTableOfAnInsertHead) {
  const std::pair<const char*, const char*> cases[] = {
      {"insert into t (v) values ", "t"},
      {"INSERT  INTO\tResults(recnum) values ", "Results"},
      {"insert into t values ", "t"},
      {"insert into `db name`.`t``x` (a) values ", "`db name`.`t``x`"},
      {"insert into db.t (a) values ", "db.t"},
      // Not a head that names a table: the look-ups then know nothing.
      {"insert t (a) values ", ""},
      {"select 1", ""},
      {"insert into `open (a) values ", ""},
      {"", ""},
  };
  for (const auto& [head, table] : cases) EXPECT_EQ(insert_table(head), table) << head;
}

}  // namespace
}  // namespace quav
