// The lines a `control` table takes, judged before a run replaces anything: keys compared as the
// table's key collation compares them, columns as wide as the table's, the program's own rows.
#include "control_table.h"

#include <gtest/gtest.h>
#include <mysql++/mysql++.h>

#include "db_support.h"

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
  const ControlTableShape shape{5, 3, true, {"own"}};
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

}  // namespace
}  // namespace quav
