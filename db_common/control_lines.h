// The lines of a control file as the `control` table will hold them, judged before a run replaces
// anything: whether the table takes every one, and which line holds each key a program reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control_file.h"

namespace mysqlpp { class Connection; }

namespace quav {

// What decides whether a `control` table takes every line of a control file: the widths of its
// columns, in characters, the character set and collation of the table (those of a database the
// run creates, which takes the server's defaults, or of the database the connection is attached
// to, where the run makes the table afresh), and the rows the program adds to it beside the
// file's lines (a key, and its value when the program knows it before the run; else empty).
struct ControlTableShape {
  std::size_t key_width;
  std::size_t value_width;
  bool in_attached_database;
  std::vector<ControlEntry> own_rows;
};

// The `control` table of the databases hh_risk and hh_metrics create, with the "Control File" row
// that both add first; its value is the control file's path as that row stores it, when the caller
// passes it.
ControlTableShape created_control_table(const std::string& path = "");

struct ControlLineComparison {
  // Why the table would refuse a line (or one of the program's own rows), or empty when it takes
  // every one.
  std::string refused;
  // For each name asked for, the index in the entries of the first line whose key the table
  // stores as that name (as its key collation compares them, trailing blanks ignored), or none.
  std::vector<std::optional<std::size_t>> lines_of;
  // For each entry, the index among the names of the one its key is stored as, or none: a later
  // line of a name is a repeat, which `refused` names, but a check that reads every line of a
  // name finds it here.
  std::vector<std::optional<std::size_t>> name_of;
  // For each entry, whether its key, trailing blanks aside, ends in the suffix asked for, as the
  // key's collation compares texts (letter case aside): the lines of every key of a kind, such as
  // the keys that name a database.
  std::vector<bool> ends_in_suffix;
};

// Compares the lines of a control file as the server will store them in the `control` table of
// `shape`, once the run has dropped what it replaces, on `conn` (whose session's character sets
// are those the programs send the lines in). The first line, in file order, that the table would
// refuse is named, with the reason, by number and text:
//  - its key or value is not valid text in the connection's character set (a byte \xff in UTF-8),
//    or holds a character that the table's character set cannot hold ("中" in latin1, an emoji in
//    utf8mb3): the programs' strict sessions refuse such a row rather than store a "?";
//  - its key or value is longer than its column, counted in the table's characters;
//  - its key is, for the primary key, that of an earlier line or of one of the program's own rows:
//    letters compared by the key's collation, trailing blanks ignored. Keys that cannot be stored
//    are refused as such, never as repeats of one another.
// The same statement says which line holds each of `names`, and which keys end in `suffix` (none
// when it is empty), so that a program reads every option of its file from one comparison.
// The server does the converting and comparing, in one statement whatever the file's length (a
// sort, not a comparison of every pair of lines). A file whose statement would exceed the server's
// max_allowed_packet is refused, with the sizes, rather than checked in part. Raises the wrapper's
// exception when the server cannot say (the caller then refuses).
ControlLineComparison compare_control_lines(mysqlpp::Connection& conn,
                                            const std::vector<ControlEntry>& entries,
                                            const ControlTableShape& shape,
                                            const std::vector<std::string>& names = {},
                                            const std::string& suffix = "");

// compare_control_lines' refusal alone: empty when the table takes every line.
std::string control_lines_refused(mysqlpp::Connection& conn,
                                  const std::vector<ControlEntry>& entries,
                                  const ControlTableShape& shape);

}  // namespace quav
