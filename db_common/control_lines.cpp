// The lines of a control file as the `control` table will hold them, compared by the server in one
// statement before a run replaces anything.
#include "control_lines.h"

#include <mysql++/mysql++.h>

#include "control_table.h"
#include "db_connect.h"
#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// Characters of a line that a message shows; a longer line is shown by its start.
constexpr std::size_t kLineShown = 80;

// The kinds of row in the comparison: the program's own rows (numbered 0, -1, ... so that they
// come before the lines), the file's lines (numbered from 1) and the names a program reads.
constexpr int kOwnRow = 0;
constexpr int kLine = 1;
constexpr int kName = 2;

std::string named_line(const ControlEntry& entry) {
  std::string text = line_text(entry);
  if (text.size() > kLineShown) text = text.substr(0, kLineShown) + " ...";
  return "line " + std::to_string(entry.line) + " \"" + text + "\"";
}

// Bytes as a hexadecimal literal: the statement stays ASCII whatever the file holds, and the
// server receives each text byte for byte, as the conversions below must start from it.
std::string hex_literal(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "x'";
  hex.reserve(bytes.size() * 2 + 3);
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 0xF];
  }
  return hex + "'";
}

// The session's character sets and the table's, as the server names them (written into the
// statement as quoted identifiers).
struct CharacterSets {
  std::string client;      // the bytes of a statement the programs send
  std::string connection;  // a string literal of it
  std::string table;       // the control table's columns
  std::string collation;   // the control table's key
  long long packet;        // max_allowed_packet
};

CharacterSets character_sets(mysqlpp::Connection& conn, const ControlTableShape& shape) {
  const mysqlpp::StoreQueryResult result = store_statement(
      conn, std::string("select @@character_set_client, @@character_set_connection, ") +
                (shape.in_attached_database ? "@@character_set_database, @@collation_database"
                                            : "@@character_set_server, @@collation_server") +
                ", @@max_allowed_packet");
  const mysqlpp::Row& row = result.at(0);
  const auto text = [&](int i) { return std::string(row.at(i).data(), row.at(i).length()); };
  return {text(0), text(1), text(2), text(3), integer_field(field_text(row.at(4)), "packet")};
}

// One row of the comparison's result: a line (or own row) the table would refuse, a line that holds
// a name or ends in the suffix, or a name.
struct Verdict {
  int kind;
  long long n;
  long long key_length;
  long long value_length;
  bool key_valid;     // valid text in the connection's character set
  bool key_held;      // and stored unchanged in the table's
  bool value_valid;
  bool value_held;
  std::optional<long long> first;  // the first own row or line whose key the table takes as its
  std::optional<long long> line;   // the first line whose key the table takes as its
  std::optional<long long> name;   // the name whose key the table takes as its
  bool refused;                    // the first row of its kind that the table would refuse
  bool ends;                       // its key ends in the suffix
};

Verdict verdict_of(const mysqlpp::Row& row) {
  const auto number = [&](int i) { return integer_field(field_text(row.at(i)), "n"); };
  const auto optional = [&](int i) {
    return row.at(i).is_null() ? std::nullopt : std::optional<long long>(number(i));
  };
  return {static_cast<int>(number(0)), number(1),      number(2),      number(3),
          number(4) != 0,              number(5) != 0, number(6) != 0, number(7) != 0,
          optional(8),                 optional(9),    optional(10),   number(11) != 0,
          number(12) != 0};
}

// The escape of the patterns of LIKE below: a character that needs no escape in a string literal,
// whatever the session's sql_mode.
constexpr char kLikeEscape = '|';

// A text as a pattern of LIKE that matches it alone, its wildcards escaped with kLikeEscape.
std::string like_literal(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '%' || c == '_' || c == kLikeEscape) escaped += kLikeEscape;
    escaped += c;
  }
  return escaped;
}

// The statement that compares every row at once. Each text goes through the conversions the server
// makes when it stores it: from the bytes the client sends (character_set_client) to a literal
// (character_set_connection) to the table's character set. A text is held when converting it back
// gives its bytes again: an invalid byte or a character the table cannot hold comes back as "?".
// Rows with the same held key fall into one partition of the key's collation, so a repeat, and the
// name a line holds, are found by a sort rather than by comparing every pair of lines.
std::string comparison_statement(const CharacterSets& cs, const std::string& rows,
                                 const ControlTableShape& shape, const std::string& suffix) {
  const std::string client = quote_identifier(cs.client);
  const std::string connection = quote_identifier(cs.connection);
  const auto stored = [&](const std::string& e) {
    return "convert(convert(convert(" + e + " using " + client + ") using " + connection +
           ") using " + quote_identifier(cs.table) + ")";
  };
  const auto sent_back = [&](const std::string& e) {
    return "cast(convert(convert(" + e + " using " + connection + ") using " + client +
           ") as binary)";
  };
  const auto valid = [&](const std::string& e) {
    return "cast(convert(" + e + " using " + client + ") as binary) = " + e;
  };
  const std::string name = std::to_string(kName);
  const std::string line = std::to_string(kLine);
  const std::string refused =
      "kind < " + name + " and (not kvalid or not kheld or kl > " +
      std::to_string(shape.key_width) + " or not vvalid or not vheld or vl > " +
      std::to_string(shape.value_width) + " or first_n < n)";
  // In the key's collation, as the keys are compared; LIKE counts trailing blanks, which the
  // collation's comparisons do not.
  const std::string ends =
      suffix.empty() ? "false"
                     : "trim(trailing ' ' from k) like " +
                           stored(hex_literal("%" + like_literal(suffix))) + " escape '" +
                           kLikeEscape + "'";
  const std::string kept =
      "kind = " + line + " and (name_n is not null or ends)";
  return "with l (kind, n, kb, vb) as (values " + rows +
         "), s as (select kind, n, kb, vb, " + stored("kb") + " collate " +
         quote_identifier(cs.collation) + " k, " + stored("vb") + " v from l), c as (select kind, "
         "n, k, char_length(k) kl, coalesce(char_length(v), 0) vl, " + valid("kb") + " kvalid, " +
         sent_back("k") + " = kb kheld, coalesce(" + valid("vb") + ", true) vvalid, coalesce(" +
         sent_back("v") + " = vb, true) vheld, " + ends + " ends from s), w as (select kind, n, "
         "kl, vl, kvalid, kheld, vvalid, vheld, ends, min(case when kind < " + name + " then n "
         "end) over (partition by kheld, k) first_n, min(case when kind = " + line + " then n "
         "end) over (partition by kheld, k) line_n, min(case when kind = " + name + " then n "
         "end) over (partition by kheld, k) name_n from c), x as (select w.*, " + refused +
         " refused from w), y as (select x.*, row_number() over (partition by kind, refused "
         "order by n) r from x where kind = " + name + " or refused or (" + kept + ")) select "
         "kind, n, kl, vl, kvalid, kheld, vvalid, vheld, first_n, line_n, name_n, refused and r "
         "= 1, ends from y where kind = " + name + " or (refused and r = 1) or (" + kept +
         ") order by kind, n";
}

// Why the row of `v` is refused, for a text named `what` (e.g. "Control file line 3 \"x=1\"").
std::string reason(const Verdict& v, const std::string& what, const CharacterSets& cs,
                   const ControlTableShape& shape, const std::vector<ControlEntry>& entries) {
  const auto not_held = [&](const char* part, bool valid) {
    return valid ? what + " has a " + part + " with a character that the control table's "
                       "character set, " + cs.table + ", cannot hold."
                 : what + " has a " + part + " that is not valid " + cs.client +
                       " text, the character set the program sends it in.";
  };
  if (!v.key_valid || !v.key_held) return not_held("key", v.key_valid);
  if (static_cast<std::size_t>(v.key_length) > shape.key_width) {
    return what + " has a key longer than the " + std::to_string(shape.key_width) +
           " characters the control table holds.";
  }
  if (!v.value_valid || !v.value_held) return not_held("value", v.value_valid);
  if (static_cast<std::size_t>(v.value_length) > shape.value_width) {
    return what + " has a value longer than the " + std::to_string(shape.value_width) +
           " characters the control table holds.";
  }
  const long long earlier = v.first.value_or(v.n);
  if (earlier <= 0) {
    return what + " has the key of the row \"" +
           shape.own_rows.at(static_cast<std::size_t>(-earlier)).key +
           "\" that the program writes into the control table itself.";
  }
  return what + " repeats the key of " + named_line(entries.at(static_cast<std::size_t>(earlier) - 1)) +
         ": the control table holds each key once.";
}

// The rows of the comparison: the program's own rows, the file's lines and the names, each text
// as a hexadecimal literal.
std::string comparison_rows(const std::vector<ControlEntry>& entries,
                            const ControlTableShape& shape, const std::vector<std::string>& names) {
  std::string rows;
  const auto add = [&](int kind, long long n, const std::string& key, const std::string* value) {
    rows += (rows.empty() ? "(" : ", (") + std::to_string(kind) + ", " + std::to_string(n) + ", " +
            hex_literal(key) + ", " + (value != nullptr ? hex_literal(*value) : "null") + ")";
  };
  for (std::size_t i = 0; i < shape.own_rows.size(); ++i) {
    add(kOwnRow, -static_cast<long long>(i), shape.own_rows[i].key, &shape.own_rows[i].value);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    add(kLine, static_cast<long long>(i) + 1, entries[i].key, &entries[i].value);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    add(kName, static_cast<long long>(i) + 1, names[i], nullptr);
  }
  return rows;
}

// Adds what one row of the comparison's result says to `comparison`: the line of a name, the name
// and suffix of a line, and the first row that the table would refuse.
void take_verdict(const Verdict& v, const CharacterSets& cs, const ControlTableShape& shape,
                  const std::vector<ControlEntry>& entries, ControlLineComparison& comparison) {
  if (v.kind == kName) {
    if (v.line) comparison.lines_of.at(static_cast<std::size_t>(v.n) - 1) = *v.line - 1;
    return;
  }
  if (v.kind == kLine) {
    const std::size_t i = static_cast<std::size_t>(v.n) - 1;
    if (v.name) comparison.name_of.at(i) = static_cast<std::size_t>(*v.name) - 1;
    comparison.ends_in_suffix.at(i) = v.ends;
  }
  if (!v.refused || !comparison.refused.empty()) return;
  if (v.kind == kOwnRow) {
    const ControlEntry& own = shape.own_rows.at(static_cast<std::size_t>(-v.n));
    comparison.refused =
        reason(v, "The row \"" + own.key + "\" that the program writes into the control table "
                  "itself, with the value \"" + own.value + "\",",
               cs, shape, entries);
  } else {
    const ControlEntry& entry = entries.at(static_cast<std::size_t>(v.n) - 1);
    comparison.refused = reason(v, "Control file " + named_line(entry), cs, shape, entries);
  }
}

}  // namespace

ControlTableShape created_control_table(const std::string& path) {
  ControlEntry row;
  row.key = "Control File";
  row.value = control_file_row_path(path);
  return {40, 190, false, {row}};
}

ControlLineComparison compare_control_lines(mysqlpp::Connection& conn,
                                            const std::vector<ControlEntry>& entries,
                                            const ControlTableShape& shape,
                                            const std::vector<std::string>& names,
                                            const std::string& suffix) {
  ControlLineComparison comparison;
  comparison.lines_of.assign(names.size(), std::nullopt);
  comparison.name_of.assign(entries.size(), std::nullopt);
  comparison.ends_in_suffix.assign(entries.size(), false);
  if (entries.empty()) return comparison;
  require_connected(conn);
  const CharacterSets cs = character_sets(conn, shape);

  const std::string statement =
      comparison_statement(cs, comparison_rows(entries, shape, names), shape, suffix);
  // A packet holds the statement and the byte that says what it is.
  if (static_cast<long long>(statement.size()) + 1 > cs.packet) {
    comparison.refused = "The control file's " + std::to_string(entries.size()) +
                         " lines cannot be checked against the control table: the check is a "
                         "statement of " + std::to_string(statement.size()) +
                         " bytes, more than the server's max_allowed_packet of " +
                         std::to_string(cs.packet) + " bytes.";
    return comparison;
  }

  const mysqlpp::StoreQueryResult result = store_statement(conn, statement);
  for (const mysqlpp::Row& row : result) {
    take_verdict(verdict_of(row), cs, shape, entries, comparison);
  }
  return comparison;
}

std::string control_lines_refused(mysqlpp::Connection& conn,
                                  const std::vector<ControlEntry>& entries,
                                  const ControlTableShape& shape) {
  return compare_control_lines(conn, entries, shape).refused;
}

}  // namespace quav
