// The lines a `control` table takes, judged before a run replaces anything: texts as the table's
// character set stores them, keys compared as the table's key collation compares them, columns as
// wide as the table's, the program's own rows.
#include "control_table.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include "db_support.h"
#include "text_checks.h"

namespace quav {
namespace {

namespace qt = quav::testing;

std::vector<ControlEntry> lines(const std::vector<std::string>& texts) {
  std::vector<ControlEntry> entries;
  int number = 0;
  for (const std::string& text : texts) {
    ++number;
    ControlEntry entry;
    if (!parse_control_line(text, entry)) continue;  // a comment keeps its line number
    entry.line = number;
    entries.push_back(entry);
  }
  return entries;
}

TEST(ControlLines, KeysAreComparedAsTheKeyOfANewDatabasesControlTable) {
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  // The defaults of a database created now, set for the session so that the cases do not depend
  // on the server's configuration: in latin1_swedish_ci "ü" and "y" are one letter.
  qt::query_rows(conn, "set session character_set_server = latin1, collation_server = "
                       "latin1_swedish_ci");
  const ControlTableShape shape = created_control_table();
  const std::string once = ": the control table holds each key once.";
  struct Case {
    std::vector<std::string> lines;
    std::string refused;  // empty: every line taken
  };
  const Case cases[] = {
      {{"inhalation=true", "micro model=ombrel", " micro model=ombrel", "micro models=x"}, ""},
      {{"# study", "micro model=ombrel", "x=1", "micro model=ombrel"},
       "Control file line 4 \"micro model=ombrel\" repeats the key of line 2 \"micro "
       "model=ombrel\"" + once},
      // Letter case and trailing blanks are no difference to the key.
      {{"micro model=ombrel", "Micro Model  =pondrel"},
       "Control file line 2 \"Micro Model  =pondrel\" repeats the key of line 1 \"micro "
       "model=ombrel\"" + once},
      {{"r\xC3\xBC=1", "ry=2"},
       "Control file line 2 \"ry=2\" repeats the key of line 1 \"r\xC3\xBC=1\"" + once},
      {{"=a", "=b"}, "Control file line 2 \"=b\" repeats the key of line 1 \"=a\"" + once},
      // The first line that repeats an earlier one is named, with the first line it repeats.
      {{"a=1", "b=1", "B=2", "A=2", "a=3"},
       "Control file line 3 \"B=2\" repeats the key of line 2 \"b=1\"" + once},
      {{"inhalation=true", "control file =abc"},
       "Control file line 2 \"control file =abc\" has the key of the row \"Control File\" that "
       "the program writes into the control table itself."},
      {{"k=" + std::string(190, 'v'), std::string(40, 'k') + "=v"}, ""},
      {{"k=" + std::string(191, 'v')},
       "Control file line 1 \"k=" + std::string(78, 'v') +
           " ...\" has a value longer than the 190 characters the control table holds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    EXPECT_EQ(control_lines_refused(conn, lines(c.lines), shape), c.refused);
  }
  EXPECT_EQ(control_lines_refused(conn, {}, shape), "");
}

TEST(ControlLines, ATableMadeInTheAttachedDatabaseTakesThatDatabasesCollation) {
  qt::ScratchDb db("ctl_keys");
  qt::query_rows(db.conn(), "alter database `" + db.name() +
                                "` character set utf8mb4 collate utf8mb4_general_ci");
  // Not the server's defaults: in utf8mb4_general_ci "ü" is "u", not "y".
  qt::query_rows(db.conn(), "set session character_set_server = latin1, collation_server = "
                            "latin1_swedish_ci");
  const ControlTableShape shape{5, 3, true, {{"own", "", 0}}};
  struct Case {
    std::vector<std::string> lines;
    std::string refused;
  };
  const Case cases[] = {
      {{"r\xC3\xBC=1", "ry=2"}, ""},
      {{"r\xC3\xBC=1", "ru=2"},
       "Control file line 2 \"ru=2\" repeats the key of line 1 \"r\xC3\xBC=1\": the control "
       "table holds each key once."},
      // Widths count characters: "ü" is one.
      {{"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC=\xC3\xBC\xC3\xBC\xC3\xBC"}, ""},
      {{"a=1", "kkkkkk=v"},
       "Control file line 2 \"kkkkkk=v\" has a key longer than the 5 characters the control "
       "table holds."},
      {{"OWN =x"},
       "Control file line 1 \"OWN =x\" has the key of the row \"own\" that the program writes "
       "into the control table itself."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    EXPECT_EQ(control_lines_refused(db.conn(), lines(c.lines), shape), c.refused);
  }

  // What the check takes the table takes, and what it refuses the table refuses.
  qt::query_rows(db.conn(), "create table control (control_info varchar(5) not null primary key, "
                            "control_value varchar(3))");
  qt::query_rows(db.conn(), "insert into control values ('r\xC3\xBC', '1'), ('ry', '2')");
  EXPECT_THROW(qt::query_rows(db.conn(), "insert into control values ('ru', '3')"),
               mysqlpp::BadQuery);
}

// Texts in the character set of the programs' connection (utf8mb4, the client library's default)
// as the table's character set stores them: a text it would store altered is refused, naming the
// line and the character set. Each case is then inserted into a real table of that character set,
// which must take what the check takes and refuse what it refuses.
TEST(ControlLines, ATextTheTablesCharacterSetCannotHoldIsRefused) {
  const std::string zhong = "\xE4\xB8\xAD";              // 中
  const std::string emoji = "\xF0\x9F\x98\x80";         // 😀, four bytes in UTF-8
  const std::string key1 = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";  // ключ
  const std::string key2 = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB";  // файл
  const auto no_char = [](int line, const std::string& text, const char* part,
                          const char* charset) {
    return "Control file line " + std::to_string(line) + " \"" + text + "\" has a " + part +
           " with a character that the control table's character set, " + charset +
           ", cannot hold.";
  };
  const auto invalid = [](int line, const std::string& text, const char* part) {
    return "Control file line " + std::to_string(line) + " \"" + text + "\" has a " + part +
           " that is not valid utf8mb4 text, the character set the program sends it in.";
  };
  struct Case {
    const char* charset;  // the server's default, which a created database takes
    std::vector<std::string> lines;
    std::string refused;  // empty: every line taken
  };
  const Case cases[] = {
      {"latin1", {"a=1", "x=" + zhong}, no_char(2, "x=" + zhong, "value", "latin1")},
      {"latin1", {zhong + "=1"}, no_char(1, zhong + "=1", "key", "latin1")},
      {"latin1", {"x=" + emoji}, no_char(1, "x=" + emoji, "value", "latin1")},
      {"latin1", {"x=\xFF"}, invalid(1, "x=\xFF", "value")},
      {"latin1", {"k\xFF=1"}, invalid(1, "k\xFF=1", "key")},
      // Two keys that latin1 would both store as "????": not storable, not a repeat.
      {"latin1", {key1 + "=1", key2 + "=2"}, no_char(1, key1 + "=1", "key", "latin1")},
      {"latin1", {"x=gr\xC3\xBC\xC3\x9F"}, ""},  // "grüß" is latin1
      {"utf8mb4", {"x=" + zhong, zhong + "=1", "y=" + emoji, key1 + "=1", key2 + "=2"}, ""},
      {"utf8mb4", {"x=\xFF"}, invalid(1, "x=\xFF", "value")},
      {"utf8mb3", {"x=" + zhong, key1 + "=1"}, ""},
      {"utf8mb3", {"x=" + zhong, "y=" + emoji}, no_char(2, "y=" + emoji, "value", "utf8mb3")},
  };
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  ASSERT_EQ(qt::query_value(conn, "select @@character_set_client"), "utf8mb4");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + c.lines.back());
    qt::query_rows(conn, std::string("set session character_set_server = ") + c.charset);
    EXPECT_EQ(control_lines_refused(conn, lines(c.lines), created_control_table()), c.refused);

    qt::ScratchDb db("ctl_charset");
    qt::query_rows(db.conn(), std::string("alter database `") + db.name() + "` character set " +
                                  c.charset);
    create_times_and_control(db.conn());
    bool stored = true;
    for (const ControlEntry& e : lines(c.lines)) {
      try {
        insert_control_row(db.conn(), e.key, e.value);
      } catch (const mysqlpp::BadQuery&) {
        stored = false;
      }
    }
    EXPECT_EQ(stored, c.refused.empty());
  }
}

TEST(ControlLines, TheControlFilesPathIsStoredAsTheLinesAre) {
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  qt::query_rows(conn, "set session character_set_server = latin1");
  const std::vector<ControlEntry> ok = lines({"a=1"});
  EXPECT_EQ(control_lines_refused(conn, ok, created_control_table("C:\\runs\\hh.txt")), "");
  EXPECT_EQ(control_lines_refused(conn, ok, created_control_table("/runs/\xE4\xB8\xAD.txt")),
            "The row \"Control File\" that the program writes into the control table itself, with "
            "the value \"/runs/\xE4\xB8\xAD.txt\", has a value with a character that the control "
            "table's character set, latin1, cannot hold.");
}

TEST(ControlLines, SaysWhichLineHoldsEachNameAProgramReads) {
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  qt::query_rows(conn, "set session character_set_server = latin1, collation_server = "
                       "latin1_swedish_ci");
  const ControlLineComparison c = compare_control_lines(
      conn, lines({"# study", "inhalation=true", "Micro Model  =ombrel", "ED database=res"}),
      created_control_table(), {"micro model", "absent", "ed DATABASE", "Control File"});
  EXPECT_EQ(c.refused, "");
  // Indexes into the entries (the comment is no entry); the program's own row is no line.
  EXPECT_EQ(c.lines_of, (std::vector<std::optional<std::size_t>>{1, std::nullopt, 2, std::nullopt}));
}

TEST(ControlLines, SaysWhichNameEachLineHoldsAndWhichKeysEndInASuffix) {
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  // In latin1_swedish_ci "\xC3\xA9" is an "e" with another accent: one letter for the collation.
  qt::query_rows(conn, "set session character_set_server = latin1, collation_server = "
                       "latin1_swedish_ci");
  const ControlLineComparison c = compare_control_lines(
      conn,
      lines({"inhalation=true", "ED database=a", "micro DATABASE  =b", "x database_=c",
             "ed database=d", "databases=e", "datab%se=f", "chem databas\xC3\xA9=g"}),
      created_control_table(), {"ed database", "micro model"}, "database");
  // Line 5 repeats the key of line 2, and is still said to hold it.
  EXPECT_EQ(c.refused, "Control file line 5 \"ed database=d\" repeats the key of line 2 \"ED "
                       "database=a\": the control table holds each key once.");
  EXPECT_EQ(c.lines_of, (std::vector<std::optional<std::size_t>>{1, std::nullopt}));
  const std::optional<std::size_t> none;
  EXPECT_EQ(c.name_of, (std::vector<std::optional<std::size_t>>{none, 0, none, none, 0, none,
                                                                  none, none}));
  // Letter case, trailing blanks and the collation's own equalities aside; "%" in a key is a
  // character like another, and a key that goes on after "database" does not end in it.
  EXPECT_EQ(c.ends_in_suffix,
            (std::vector<bool>{false, true, true, false, true, false, false, true}));
}

TEST(ControlLines, AFileLargerThanTheServerTakesInOneStatementIsRefused) {
  // Sessions take the server's packet limit when they connect: the setting is given back at once,
  // before tests running alongside connect.
  qt::GlobalSetting packet("max_allowed_packet", "1024");
  mysqlpp::Connection conn(true);
  qt::connect(conn);
  packet.restore();
  std::vector<std::string> texts;
  for (int i = 0; i < 8; ++i) texts.push_back("k" + std::to_string(i) + "=" + std::string(150, 'v'));
  const std::string refused = control_lines_refused(conn, lines(texts), created_control_table());
  EXPECT_TRUE(refused.rfind("The control file's 8 lines cannot be checked against the control "
                            "table: the check is a statement of ", 0) == 0)
      << refused;
  EXPECT_TRUE(qt::contains(refused, " bytes, more than the server's max_allowed_packet of 1024 "
                                    "bytes."))
      << refused;
}

}  // namespace
}  // namespace quav
