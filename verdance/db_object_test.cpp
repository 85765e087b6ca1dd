// The database objects against the throwaway server: connecting, one-value reads with 0, 1 and 2
// rows, an existing index, table re-creation, the end stamp and the control-file load.
#include "db_object.h"

#include <gtest/gtest.h>

#include "db_support.h"
#include "output_tables.h"

namespace verdance {
namespace {

namespace qt = quav::testing;

// Each test gets a scratch database holding table t, whose three rows cover the cases read below:
// id 1 holds the text 'one' and the numeric text '11', id 2 holds the non-numeric 'x2', and id 3
// holds NULL in both text columns.
class DbObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without credentials from the environment, the assertion ends SetUp here, so no script runs
    // against a server that cannot be reached.
    ASSERT_EQ(quav::credentials_from_env(credentials_), 0);
    qt::exec_script(db_.conn(),
                    "create table t (id int not null, name varchar(20), n varchar(10), "
                    "primary key (id));\n"
                    "insert into t values (1, 'one', '11'), (2, 'two', 'x2'), (3, NULL, NULL);");
    // The tests below build statements from g_timesTable and g_controlTable, so the output table
    // definitions are set up before any test runs.
    DefineOutputTables();
  }

  // Runs `step` and returns what it wrote to standard error.
  template <typename Step>
  std::string Err(Step step) {
    ::testing::internal::CaptureStderr();
    step();
    // The whole of standard error written by `step` comes back, so a test can compare a message
    // exactly, trailing space and newlines included.
    return ::testing::internal::GetCapturedStderr();
  }

  quav::DbCredentials credentials_;
  // Tests check what the objects wrote through db_.conn(), a connection separate from the object
  // under test.
  qt::ScratchDb db_{"ver_dbo"};
  qt::ScratchDir dir_;
};

TEST_F(DbObjectTest, ConnectsOrSaysWhyNot) {
  CDBObject object(credentials_);
  EXPECT_EQ(Err([&] { EXPECT_EQ(object.Connect(db_.name()), 0); }),
            "Connection to database " + db_.name() + " succeeded. \n");
  EXPECT_EQ(object.databaseName(), db_.name());

  CDBObject missing(credentials_);
  const std::string err = Err([&] { EXPECT_EQ(missing.Connect("ver_no_such_db"), 1); });
  // rfind at position 0 is a starts-with test; the server's own text follows, so only "Unknown
  // database" is checked within it.
  EXPECT_EQ(err.rfind("Error:  Error opening database ver_no_such_db; ; ", 0), 0u) << err;
  EXPECT_NE(err.find("Unknown database"), std::string::npos) << err;
}

TEST_F(DbObjectTest, OneValueWithZeroOneAndTwoRows) {
  CDBObject object(credentials_);
  // This connects through the capture so that its success message does not reach the test output.
  Err([&] { object.Connect(db_.name()); });
  std::string text = "unchanged";
  int number = -1;

  EXPECT_EQ(Err([&] {
              // The field is asked for as "NAME" while the query selects "name", so this passes
              // only because field names are matched without regard to case.
              EXPECT_TRUE(object.GetOneValue("select name from t where id = 1", text, "NAME"));
            }),
            "");
  EXPECT_EQ(text, "one");
  EXPECT_EQ(
      Err([&] { EXPECT_TRUE(object.GetOneInt("select n from t where id = 1", number, "N")); }), "");
  // The stored text '11' is parsed into the integer 11.
  EXPECT_EQ(number, 11);

  // GetOneValue and GetOneInt word their row-count messages differently ("1 expected" against "1
  // was expected"), so each case carries both texts.
  struct Case {
    const char* statement;
    std::string value_err;  // GetOneValue's message
    std::string int_err;    // GetOneInt's message
  };
  const std::string none = "select n from t where id = 9";
  // Ids 1 and 2 match, giving two rows where exactly one is required.
  const std::string two = "select n from t where id < 3";
  const Case cases[] = {
      {none.c_str(),
       "Error:  No rows returned from query when 1 expected.\nQuery: '" + none + "'\n",
       "Error:  No rows returned from query when 1 was expected.\nQuery: '" + none + "'\n"},
      {two.c_str(), "Error:  Multiple rows returned when only 1 expected.\nQuery: '" + two + "'\n",
       "Error:  Multiple rows returned when only 1 was expected.\nQuery: '" + two + "'\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Err([&] { EXPECT_FALSE(object.GetOneValue(c.statement, text, "n")); }), c.value_err);
    EXPECT_EQ(Err([&] { EXPECT_FALSE(object.GetOneInt(c.statement, number, "n")); }), c.int_err);
  }
  // A failed read leaves both outputs as they were before the loop.
  EXPECT_EQ(text, "one");
  EXPECT_EQ(number, 11);

  // A NULL text is "not given"; a NULL or a text where a number must be is an error naming the row.
  EXPECT_TRUE(object.GetOneValue("select n from t where id = 3", text, "n"));
  // The NULL name of id 3 reads as the empty text, with no message.
  EXPECT_EQ(text, "");
  EXPECT_EQ(
      Err([&] { EXPECT_FALSE(object.GetOneInt("select n from t where id = 3", number, "n")); }),
      "Error: Field n holds no integer (NULL) in the row of query 'select n from t where id "
      "= 3'\n");
  EXPECT_EQ(
      Err([&] { EXPECT_FALSE(object.GetOneInt("select n from t where id = 2", number, "n")); }),
      "Error: Field n holds no integer ('x2') in the row of query 'select n from t where id "
      "= 2'\n");
  EXPECT_EQ(
      Err([&] { EXPECT_FALSE(object.GetOneInt("select n from t where id = 1", number, "m")); }),
      "Error: Field m not in returned record; Unknown field name: m\n");
  const std::string err =
      Err([&] { EXPECT_FALSE(object.GetOneValue("select nosuch from t", text, "nosuch")); });
  // A column the server does not know fails in the statement itself; only the start is compared,
  // because the server's text follows.
  EXPECT_EQ(err.rfind("Error:  Error executing query 'select nosuch from t'\nUnknown column", 0),
            0u)
      << err;
}

// None of these objects is ever connected. The read paths use the "CDBObject:" prefix, GetOneInt
// uses "Error:", and Execute passes on the wrapper's own text.
TEST_F(DbObjectTest, NotConnected) {
  CDBObject object(credentials_);
  std::string text;
  int number = 0;
  EXPECT_EQ(Err([&] { EXPECT_FALSE(object.RunQuery("select 1")); }),
            "CDBObject:  No longer connected to database!\n");
  EXPECT_EQ(Err([&] { EXPECT_FALSE(object.GetOneValue("select 1 a", text, "a")); }),
            "CDBObject:  No longer connected to database!\n");
  EXPECT_EQ(Err([&] { EXPECT_FALSE(object.GetOneInt("select 1 a", number, "a")); }),
            "Error:  No longer connected to database!\n");
  EXPECT_EQ(Err([&] { EXPECT_FALSE(object.Execute("drop table x")); }),
            "CDBObject:  drop table x failed.\nNot connected to a database server\n");
  DBWriteObject writer(credentials_, true);
  // LoadControlFile checks the connection before it opens the file, so the file name here need not
  // exist.
  EXPECT_EQ(Err([&] { EXPECT_FALSE(writer.LoadControlFile("control.txt", g_controlTable)); }),
            "Error: Attempted to load control file without being connected to database.\n");
}

TEST_F(DbObjectTest, AnExistingIndexIsAWarningInAnyLanguage) {
  CDBObject object(credentials_);
  Err([&] { object.Connect(db_.name()); });
  const std::string add = "alter table t add index name_index (name) ";
  // The first addition creates the index silently.
  EXPECT_EQ(Err([&] { EXPECT_TRUE(object.Execute(add)); }), "");
  EXPECT_EQ(Err([&] { EXPECT_TRUE(object.Execute(add)); }),
            "Warning: Duplicate key name. \nDuplicate key name 'name_index'\nProgram proceeding\n");
  // The server's error number, not its English text, identifies the existing index.
  object.Connection().query().exec("set lc_messages = 'de_DE'");
  const std::string german = Err([&] { EXPECT_TRUE(object.Execute(add)); });
  EXPECT_EQ(german.rfind("Warning: Duplicate key name. \n", 0), 0u) << german;
  // The English server text is absent, which proves the messages really switched language while
  // the warning was still recognised.
  EXPECT_EQ(german.find("Duplicate key name 'name"), std::string::npos) << german;

  const std::string missing = "alter table nosuch add index name_index (name) ";
  const std::string err = Err([&] { EXPECT_FALSE(object.Execute(missing)); });
  // A statement failing for any other reason, here a missing table, is still false with the
  // failure message.
  EXPECT_EQ(err.rfind("CDBObject:  " + missing + " failed.\n", 0), 0u) << err;
}

TEST_F(DbObjectTest, TablesAreRecreatedAndStamped) {
  DBWriteObject writer(credentials_, true);
  Err([&] { writer.Connect(db_.name()); });
  g_timesTable.SetColumn("recnum", 1);
  g_timesTable.SetColumn("begtime", "now()");
  g_timesTable.SetColumn("endtime", "NULL");
  for (int run = 0; run < 2; ++run) {  // the second run replaces the first one's table
    EXPECT_TRUE(writer.CreateTable(g_timesTable.name, g_timesTable.CreateSql()));
    EXPECT_EQ(writer.InsertRow(g_timesTable.InsertSql(writer.Quoter())), 0);
  }
  // Only one row exists after two runs, because CreateTable dropped the first run's table before
  // making it anew.
  EXPECT_EQ(qt::query_value(db_.conn(),
                            "select count(*) from times where begtime is not null and "
                            "endtime is null"),
            "1");
  EXPECT_EQ(writer.Update("times", "recnum", "1", "endtime", "now()"), 0);
  // The end stamp sets endtime through now() on the row with recnum 1.
  EXPECT_EQ(qt::query_value(db_.conn(), "select count(*) from times where endtime >= begtime"),
            "1");

  std::string err;
  err = Err([&] { EXPECT_EQ(writer.InsertRow(g_timesTable.InsertSql(writer.Quoter())), 1); });
  // Inserting recnum 1 again fails with a duplicate entry, so InsertRow returns 1 and reports the
  // full statement.
  EXPECT_EQ(err.rfind("CDBObject:  insert into times set recnum = 1, begtime = now(), endtime = "
                      "NULL failed.\nDuplicate entry '1'",
                      0),
            0u)
      << err;
  err = Err([&] { EXPECT_EQ(writer.Update("nosuch", "recnum", "1", "endtime", "now()"), 1); });
  // A missing table gives Update its own time-stamp message rather than Execute's.
  EXPECT_EQ(err.rfind("Error time stamping ending time on output database. Table", 0), 0u) << err;
}

TEST_F(DbObjectTest, ControlFileLoad) {
  DBWriteObject writer(credentials_, true);
  Err([&] { writer.Connect(db_.name()); });
  const std::string path = (dir_.work() / "control.txt").string();
  // CR LF ends, a comment, a short line, a line without "=", "=" in a value, blanks kept, and
  // texts the escaping must carry whole; a value longer than 20 characters is kept whole.
  dir_.write("control.txt",
             "# study\r\nScreening Analysis=true\r\nx\r\nno equals\r\nodd=a=b\r\n key =it's \\n\r\n"
             "Ecological Risk Output Database=er_output_database_of_a_long_name\r\n");
  EXPECT_EQ(Err([&] { EXPECT_TRUE(writer.LoadControlFile(path, g_controlTable)); }), "");
  const auto rows = qt::query_rows(
      db_.conn(), "select control_info, control_value from control order by control_info");
  // The comment line, the short "x" line and "no equals" give no rows. "odd=a=b" splits at its
  // first "=". "odd" sorting before "Screening Analysis" shows that the column compares without
  // regard to case.
  const std::vector<std::vector<std::string>> expected = {
      {" key ", "it's \\n"},
      {"Ecological Risk Output Database", "er_output_database_of_a_long_name"},
      {"odd", "a=b"},
      {"Screening Analysis", "true"},
  };
  EXPECT_EQ(rows, expected);

  // A key held twice: the rows before the second one stay and the load fails.
  dir_.write("control.txt", "a=1\nb=2\nA=3\nc=4\n");
  std::string err = Err([&] { EXPECT_FALSE(writer.LoadControlFile(path, g_controlTable)); });
  EXPECT_EQ(err.rfind("CDBObject:  insert into control set control_info = 'A', control_value = "
                      "'3' failed.\nDuplicate entry 'A'",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("\nError inserting rows into Control.\n"), std::string::npos) << err;
  // The load stops at the failing line: a and b remain, and c is never inserted.
  EXPECT_EQ(qt::query_value(db_.conn(),
                            "select group_concat(control_info order by control_info) "
                            "from control"),
            "a,b");

  // A value longer than the column is refused, never cut.
  dir_.write("control.txt", "a=1\nlong=" + std::string(256, 'v') + "\n");
  // A 256-character value exceeds the value column, and the server refuses it instead of cutting
  // it.
  err = Err([&] { EXPECT_FALSE(writer.LoadControlFile(path, g_controlTable)); });
  EXPECT_NE(err.find("Data too long for column 'control_value'"), std::string::npos) << err;
  EXPECT_NE(err.find("Error inserting rows into Control."), std::string::npos) << err;

  EXPECT_EQ(Err([&] { EXPECT_FALSE(writer.LoadControlFile(path + ".missing", g_controlTable)); }),
            "Error: Could not open control file " + path +
                ".missing for loading into output database(s).\n");

  DBWriteObject other(credentials_, false);
  Err([&] { other.Connect(db_.name()); });
  // A writer made for a database other than the output database refuses the load even when it is
  // connected and the file exists.
  EXPECT_EQ(Err([&] { EXPECT_FALSE(other.LoadControlFile(path, g_controlTable)); }),
            "Error: Attempted to write control file to database other than ER output database.\n");
}

}  // namespace
}  // namespace verdance
