// Text columns of output tables typed wide enough for the input columns they take their texts from.
#include "copied_text.h"

#include <algorithm>
#include <mysql++/mysql++.h>
#include <stdexcept>

#include "db_connect.h"
#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// Characters that the text types hold whatever the character set: their byte limits divided by
// the four bytes a character may take.
constexpr long long kTextCharacters = 65535 / 4;
constexpr long long kMediumTextCharacters = 16777215 / 4;

}  // namespace

std::optional<long long> text_column_width(mysqlpp::Connection& conn, const std::string& database,
                                           const std::string& table, const std::string& column) {
  require_connected(conn);
  // The largest width, should a server that tells table names apart by case list two tables
  // whose names differ only in case.
  const mysqlpp::StoreQueryResult result = store_statement(
      conn,
      "select max(character_maximum_length) from information_schema.columns where table_schema = " +
          (database.empty() ? std::string("database()") : sql_quote(conn, database)) +
          " and table_name = " + sql_quote(conn, table) +
          " and column_name = " + sql_quote(conn, column));
  if (result.num_rows() == 0) return std::nullopt;
  const FieldText width = field_text(result[0][0]);
  if (!width) return std::nullopt;
  return parse_integer(*width);
}

std::string copied_text_definition(const std::string& declared,
                                   std::optional<long long> source_width, bool keyed) {
  const std::size_t open = declared.find('(');
  const std::size_t close = declared.find(')', open);
  const std::optional<long long> width =
      open == std::string::npos || close == std::string::npos
          ? std::nullopt
          : parse_integer(std::string_view(declared).substr(open + 1, close - open - 1));
  if (!width) throw std::invalid_argument("not a sized text column: " + declared);
  const std::string tail = declared.substr(close + 1);

  long long wanted = source_width.value_or(kUnknownTextWidth);
  if (keyed) wanted = std::min(wanted, std::max(*width, kWidestKeyedText));
  if (wanted <= *width) return declared;
  if (wanted <= kWidestCopiedVarchar) {
    return declared.substr(0, open) + "(" + std::to_string(wanted) + ")" + tail;
  }
  if (wanted <= kTextCharacters) return "text" + tail;
  if (wanted <= kMediumTextCharacters) return "mediumtext" + tail;
  return "longtext" + tail;
}

std::optional<std::string> column_definition(mysqlpp::Connection& conn, const std::string& table,
                                             const std::string& column) {
  require_connected(conn);
  const mysqlpp::StoreQueryResult result = store_statement(
      conn,
      "select column_type, collation_name, is_nullable, column_default from "
      "information_schema.columns where table_schema = database() and table_name = " +
          sql_quote(conn, table) + " and column_name = " + sql_quote(conn, column));
  if (result.num_rows() == 0) return std::nullopt;
  const mysqlpp::Row& row = result[0];
  std::string definition(field_text(row[0]).value_or(""));
  if (const FieldText collation = field_text(row[1])) {
    definition += " collate " + std::string(*collation);
  }
  definition += field_text(row[2]) == "NO" ? " not null" : " null";
  // The server lists a default as the expression that gives it (a text quoted), and none as NULL.
  if (const FieldText given = field_text(row[3])) definition += " default " + std::string(*given);
  return definition;
}

void widen_for_copy(mysqlpp::Connection& output, mysqlpp::Connection& input,
                    const CopiedText& text) {
  const std::optional<std::string> present = column_definition(output, text.table, text.column);
  if (!present) {
    throw mysqlpp::BadQuery("no column " + text.column + " in table " + text.table);
  }
  if (present->find('(') == std::string::npos) return;  // a text type holds any input
  const std::string definition = copied_text_definition(
      *present, text_column_width(input, "", text.source_table, text.source_column), text.keyed);
  if (definition == *present) return;
  exec_statement(output, "alter table " + quote_identifier(text.table) + " modify " +
                             quote_identifier(text.column) + " " + definition);
}

}  // namespace quav
