// Copying a small reference table of the input inhalation database into the risk inhalation
// database, with the statements and messages of the inhalation run.
#include "micro_tables.h"

#include <iostream>
#include <mysql++/mysql++.h>

#include "batch_insert.h"
#include "db_connect.h"
#include "field_readers.h"
#include "lock_wait.h"

namespace quav {

namespace {

// Builds one "(v1, v2, ...)" tuple from the row, reading column i by the kind in copy.fields[i];
// copy_table has already checked that the select gives exactly that many columns, so every index
// is in range.
std::string row_tuple(mysqlpp::Connection& output, const mysqlpp::Row& row,
                      const mysqlpp::StoreQueryResult& result, const TableCopy& copy) {
  std::string tuple = "(";
  for (std::size_t i = 0; i < copy.fields.size(); ++i) {
    if (i > 0) tuple += ", ";
    const FieldText field = field_text(row[static_cast<int>(i)]);
    const char* column = result.field_name(static_cast<int>(i)).c_str();
    switch (copy.fields[i]) {
      case CopiedField::kInteger:
        tuple += integer_literal(field, column, false);
        break;
      case CopiedField::kIntegerOrNull:
        tuple += integer_literal(field, column, true);
        break;
      case CopiedField::kReal:
        tuple += real_literal(field, column);
        break;
      case CopiedField::kText:
        tuple += text_literal(output, field);
        break;
    }
  }
  return tuple + ")";
}

}  // namespace

int copy_table(mysqlpp::Connection& input, mysqlpp::Connection& output, const TableCopy& copy) {
  if (copy.create != nullptr) {
    try {
      require_connected(output);
      exec_statement(output, copy.create);
    } catch (const mysqlpp::Exception& e) {
      std::cerr << copy.create_error << e.what() << std::endl;
      return 1;
    }
  }

  mysqlpp::StoreQueryResult result;
  try {
    require_connected(input);
    result = store_statement(input, copy.select);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << copy.select_error << (copy.select_error_shows_server ? e.what() : "")
              << std::endl;
    return 1;
  }
  // With none_fails false an empty result is only reported: the copy goes on, and inserts no rows.
  if (copy.none_message != nullptr && result.num_rows() == 0) {
    std::cerr << copy.none_message << std::endl;
    if (copy.none_fails) return 1;
  }
  // row_tuple reads columns by position against copy.fields, so a select with more or fewer
  // columns than fields would misread or overrun the row.
  if (result.num_fields() != copy.fields.size()) {
    std::cerr << copy.select_error << "the select gives " << result.num_fields()
              << " columns, not " << copy.fields.size() << std::endl;
    return 1;
  }

  try {
    // The widening runs before any insert, so that a long input text fits its target column
    // instead of being refused by the server.
    for (const CopiedText& text : copy.texts) widen_for_copy(output, input, text);
    require_connected(output);
    BatchInsert batch(output, copy.insert_head);
    for (const mysqlpp::Row& row : result) {
      try {
        batch.add(row_tuple(output, row, result, copy));
      } catch (const FieldError& e) {
        batch.flush();  // the rows before this one are kept
        std::cerr << copy.insert_error << e.what() << std::endl;
        return 1;
      }
    }
    batch.flush();
  } catch (const mysqlpp::Exception& e) {
    std::cerr << copy.insert_error << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace quav
