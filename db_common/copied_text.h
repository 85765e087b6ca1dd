// Text columns of output tables that take the texts of an input table's column: typed wide enough
// for every text that the input column can hold, since the server's strict mode refuses a text
// longer than its column instead of cutting it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace mysqlpp { class Connection; }

namespace quav {

// The width taken for a source whose width the server does not list: a column it does not know,
// or one that is no text (a number, a date).
constexpr long long kUnknownTextWidth = 255;

// The widest char or varchar a copied column is given; wider sources get a text type, which the
// row-size limit does not count.
constexpr long long kWidestCopiedVarchar = 255;

// The widest a copied column that an index covers is given: 191 characters of four bytes are 764
// bytes, within the 767 that older InnoDB row formats allow an indexed column and, with a small
// number beside them, within MyISAM's 1000-byte key. (A unique key too long for its engine the
// server keeps as a hash.)
constexpr long long kWidestKeyedText = 191;

// How many characters the longest text of `table`.`column` can hold, as the server lists the
// column, in `database` (empty: the connection's current database); nullopt when the server lists
// no such column or the column holds no text. Raises the wrapper's exception on a failed query.
std::optional<long long> text_column_width(mysqlpp::Connection& conn, const std::string& database,
                                           const std::string& table, const std::string& column);

// The definition of a column declared `declared` (a kind and a width in parentheses, then anything
// else: "varchar(20)", "char(1) not null") that takes the texts of a column `source_width`
// characters wide (nullopt: kUnknownTextWidth). The declared definition when the source is no
// wider; otherwise the same kind as wide as the source up to kWidestCopiedVarchar, and beyond that
// the smallest text type that holds the source's texts in any character set. A `keyed` column (one
// that an index covers) is never made wider than kWidestKeyedText.
std::string copied_text_definition(const std::string& declared,
                                   std::optional<long long> source_width, bool keyed = false);

// A text column of an output table and the input column whose texts it takes.
struct CopiedText {
  // A constructor rather than an aggregate: lists of aggregates with texts set off a false
  // "may be used uninitialized" warning in GCC 12.
  CopiedText(std::string table, std::string column, std::string source_table,
             std::string source_column, bool keyed = false)
      : table(std::move(table)),
        column(std::move(column)),
        source_table(std::move(source_table)),
        source_column(std::move(source_column)),
        keyed(keyed) {}

  std::string table;          // of the output connection's current database
  std::string column;
  std::string source_table;   // of the input connection's current database
  std::string source_column;
  bool keyed;                 // an index covers the column
};

// The definition of `table`.`column` in the connection's current database as `alter table ...
// modify` takes it back: its type, collation, nullability and default ("varchar(20) collate
// latin1_swedish_ci not null default ''"). nullopt when the server lists no such column. Raises the
// wrapper's exception on a failed query.
std::optional<std::string> column_definition(mysqlpp::Connection& conn, const std::string& table,
                                             const std::string& column);

// Makes `text.column` (made as its table was created) take every text of its source column read
// through `input`: alters the column to copied_text_definition of its present definition when the
// source is wider, does nothing otherwise, or when the column is of a text type already. Raises
// the wrapper's exception, also when the output column does not exist.
void widen_for_copy(mysqlpp::Connection& output, mysqlpp::Connection& input,
                    const CopiedText& text);

}  // namespace quav
