// Lists read by the run: identifiers that go into statements unquoted must be integers.
#include "er_run.h"

#include <gtest/gtest.h>

#include "db_support.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

TEST(GetList, IdentifiersAreIntegersWrittenBackInDecimal) {
  qt::ScratchDb db("ver_list");
  qt::exec_script(db.conn(),
                  "create table ve (id int not null, VEID varchar(20), primary key (id));\n"
                  "insert into ve values (1, '12'), (2, '007'), (3, '-4')");
  quav::DbCredentials credentials;
  ASSERT_EQ(quav::credentials_from_env(credentials), 0);
  CDBObject object(credentials);
  ::testing::internal::CaptureStderr();
  object.Connect(db.name());
  ::testing::internal::GetCapturedStderr();

  std::vector<std::string> list;
  EXPECT_EQ(GetList("select VEID from ve order by id", object, list, "veid", true), 3);
  EXPECT_EQ(list, (std::vector<std::string>{"12", "7", "-4"}));
  EXPECT_EQ(GetList("select VEID from ve where id > 5", object, list, "VEID", true), 0);
  EXPECT_TRUE(list.empty());

  // Text or NULL where an identifier must be ends the list with a message naming the query.
  const std::pair<const char*, const char*> bad[] = {
      {"insert into ve values (4, '5 or 1=1')", "holds no integer ('5 or 1=1')"},
      {"update ve set VEID = NULL where id = 4", "holds NULL"},
  };
  for (const auto& [sql, message] : bad) {
    qt::exec_script(db.conn(), sql);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetList("select VEID from ve order by id", object, list, "VEID", true), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Error: Field VEID ") + message +
                  " in a row of query 'select VEID from ve order by id'\n");
    EXPECT_TRUE(list.empty());
  }
  // Texts that go between quotes are taken as they are; a NULL is still refused.
  EXPECT_EQ(GetList("select VEID from ve where id < 4 order by id", object, list, "VEID"), 3);
  EXPECT_EQ(list, (std::vector<std::string>{"12", "007", "-4"}));

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GetList("select nosuch from ve", object, list, "nosuch"), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Error:  Error executing query 'select nosuch from ve'\nUnknown column", 0),
            0u)
      << err;
  EXPECT_NE(err.find("\nError:  Query failed: 'select nosuch from ve'\n"), std::string::npos)
      << err;
}

}  // namespace
}  // namespace verdance
