// Text columns of the risk metrics database as wide as the input columns they are filled from.
#include "copied_texts.h"

#include <iostream>
#include <set>

#include "result_fields.h"
#include "sql_text.h"

namespace quav {

namespace {

// The width of an input column that cannot be read, or is no text column.
constexpr long long kUnknownWidth = 255;

// A column's text type: a varchar or char of `length` characters, or a text type (`text` names
// it: "text", "mediumtext", ...).
struct TextType {
  long long length = 0;
  std::string text;
};

bool is_text_type(const std::string& type) {
  static const std::set<std::string> kTexts = {"text", "mediumtext", "longtext"};
  return kTexts.count(type) > 0;
}

// The type of `table`.`column` in the database `conn` is attached to; length 0 and no text type
// when there is no such column or it holds no text.
TextType type_of(mysqlpp::Connection& conn, const std::string& table, const std::string& column) {
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult rows = query.store(
      "select lower(data_type), character_maximum_length from information_schema.columns where "
      "table_schema = database() and table_name = " +
      sql_quote(query, table) + " and column_name = " + sql_quote(query, column) +
      " order by character_maximum_length desc limit 1");
  TextType type;
  if (rows.num_rows() == 0) return type;
  const std::string data_type = text_of(rows[0][0]);
  if (data_type == "char" || data_type == "varchar" || data_type == "tinytext") {
    type.length = rows[0][1].is_null() ? 0 : integer_field(field_text(rows[0][1]), "length");
  } else if (is_text_type(data_type)) {
    type.text = data_type;
  }
  return type;
}

// The definition the column needs, or an empty text when it is wide enough already.
std::string needed_type(const TextType& now, const TextType& input, bool keyed) {
  if (!now.text.empty()) return "";  // a column of a text type is kept as it is
  if (!input.text.empty() && !keyed) return input.text;
  long long width = input.length;
  if (!input.text.empty() || width <= 0) width = kUnknownWidth;
  if (width <= now.length) return "";
  return "varchar(" + std::to_string(width) + ")";
}

}  // namespace

int fit_copied_texts(mysqlpp::Connection& metrics, mysqlpp::Connection& source,
                     const std::vector<CopiedText>& copies) {
  for (const CopiedText& c : copies) {
    try {
      const std::string type =
          needed_type(type_of(metrics, c.table, c.column),
                      type_of(source, c.source_table, c.source_column), c.keyed);
      if (type.empty()) continue;
      mysqlpp::Query query = metrics.query();
      query.exec("alter table " + quote_identifier(c.table) + " modify " +
                 quote_identifier(c.column) + " " + type + c.attributes);
    } catch (const std::exception& e) {
      std::cerr << "Error widening " << c.table << "." << c.column << " to hold " << c.source_table
                << "." << c.source_column << "; " << e.what() << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace quav
