// Text columns of the risk metrics database that the run fills from a text column of an input
// table (names of chemicals, races, home sectors, facilities, ...): each is made at least as wide
// as its input column before it is filled, so that a long name is kept whole rather than refused
// by the server and its row lost.
#pragma once

#include <mysql++/mysql++.h>

#include <string>
#include <utility>
#include <vector>

namespace quav {

struct CopiedText {
  CopiedText(std::string table, std::string column, std::string source_table,
             std::string source_column, std::string attributes = "", bool keyed = false)
      : table(std::move(table)),
        column(std::move(column)),
        source_table(std::move(source_table)),
        source_column(std::move(source_column)),
        attributes(std::move(attributes)),
        keyed(keyed) {}

  std::string table;  // of the risk metrics database
  std::string column;
  std::string source_table;  // of the input database
  std::string source_column;
  std::string attributes;  // what follows the type in the column's definition: " not null", ...
  bool keyed;              // part of a key, so never a text type
};

// Widens each column of `copies` (on the database `metrics` is attached to) that is narrower than
// its input column (on the database `source` is attached to): to the input's width, or to its text
// type. An input column that cannot be found, or holds no text, counts as varchar(255); a column
// at least as wide is left as it was. Returns 0, or 1 after "Error widening ..." and the server's
// text.
int fit_copied_texts(mysqlpp::Connection& metrics, mysqlpp::Connection& source,
                     const std::vector<CopiedText>& copies);

}  // namespace quav
