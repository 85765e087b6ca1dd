// Text columns of output tables that take the texts of an input table's column: typed wide enough
// for every text that the input column can hold, since the server's strict mode refuses a text
// longer than its column instead of cutting it.
#pragma once

#include <optional>
#include <string>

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
  const char* column;         // of the output table
  const char* declared;       // its definition for inputs no wider, e.g. "varchar(50) not null"
  const char* source_table;   // in the input connection's current database
  const char* source_column;
  bool keyed = false;         // an index covers the column
};

// Makes `text.column` of `table` (in `output`'s current database, created with the declared
// definition) take every text of its source column read through `input`: alters the column when
// the source is wider, does nothing otherwise. Raises the wrapper's exception.
void widen_for_copy(mysqlpp::Connection& output, const std::string& table,
                    mysqlpp::Connection& input, const CopiedText& text);

}  // namespace quav
