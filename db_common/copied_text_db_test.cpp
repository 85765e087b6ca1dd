// Copied text columns widened on the server: the new width, and everything else of the column's
// definition kept.
#include "copied_text.h"

#include <gtest/gtest.h>

#include "db_support.h"

namespace quav {
namespace {

namespace qt = quav::testing;

TEST(CopiedText, WideningKeepsTheRestOfTheColumn) {
  qt::ScratchDb db("copied_text");
  qt::exec_script(db.conn(),
                  "create table source (name varchar(61), code varchar(3), note text);\n"
                  "create table target (name varchar(50) collate latin1_bin not null default '', "
                  "code char(4) not null, note varchar(10) default 'none', kept text);\n");
  for (const char* column : {"name", "code", "note"}) {
    widen_for_copy(db.conn(), db.conn(), {"target", column, "source", column});
  }
  // name: 61 wide, its collation, not null and default kept; code: the source is narrower, so the
  // column is left alone; note: a latin1 text of 65535 characters fits only a mediumtext.
  EXPECT_EQ(qt::query_rows(db.conn(),
                           "select column_name, column_type, collation_name, is_nullable, "
                           "column_default from information_schema.columns where table_schema = "
                           "database() and table_name = 'target' order by ordinal_position"),
            (std::vector<std::vector<std::string>>{
                {"name", "varchar(61)", "latin1_bin", "NO", "''"},
                {"code", "char(4)", "latin1_swedish_ci", "NO", "NULL"},
                {"note", "mediumtext", "latin1_swedish_ci", "YES", "'none'"},
                {"kept", "text", "latin1_swedish_ci", "YES", "NULL"}}));
  // A column of a text type holds any input already; a column that is not there is an error.
  EXPECT_NO_THROW(widen_for_copy(db.conn(), db.conn(), {"target", "kept", "source", "note"}));
  EXPECT_THROW(widen_for_copy(db.conn(), db.conn(), {"target", "absent", "source", "name"}),
               mysqlpp::Exception);
}

}  // namespace
}  // namespace quav
