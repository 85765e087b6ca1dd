// Copying a small reference table of the input inhalation database into the risk inhalation
// database, with the statements and messages of the inhalation run.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "copied_text.h"

namespace mysqlpp { class Connection; }

namespace quav {

// How one selected field goes into the insert.
enum class CopiedField {
  kInteger,        // a number the target needs; NULL or text fails the copy
  kIntegerOrNull,  // a number, or NULL kept as NULL
  kReal,           // a real number, or NULL kept as NULL
  kText,           // text, escaped; NULL kept as NULL
};

struct TableCopy {
  const char* create = nullptr;  // statement that makes the target; nullptr when it already exists
  const char* create_error = nullptr;
  std::string select;  // names the input table as its database spells it
  const char* select_error = nullptr;
  bool select_error_shows_server = true;
  const char* none_message = nullptr;  // printed when the select finds no row; nullptr: no check
  bool none_fails = false;
  const char* insert_head = nullptr;  // "insert into t (a, b) values "
  const char* insert_error = nullptr;
  std::vector<CopiedField> fields;    // one per selected column, in the select's order
  std::vector<CopiedText> texts;      // target columns that take the texts of an input column
};

// Makes the target (when asked), selects the rows on `input`, widens the target's text columns to
// their input columns and inserts the rows in order on `output`.
// Returns 0, or 1 after the copy's message (plus the server's text or the field's problem). Rows
// inserted before a failure stay.
int copy_table(mysqlpp::Connection& input, mysqlpp::Connection& output, const TableCopy& copy);

}  // namespace quav
