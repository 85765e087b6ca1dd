// The shape of a metric table, declared once: its name, its columns in the table's order (each
// with its SQL type and the kind of value it takes), the columns of its primary key and its other
// indexes. The create statement, the key and the column list of the inserts are all made from it,
// and the writer of the table's rows (MetricRows) checks each value against its column. A table
// made from a select (the cross-references of source groups and home sectors) declares the select.
#pragma once

#include <string>
#include <vector>

#include "bulk_insert.h"

namespace quav {

using ValueKind = BulkInsert::Kind;

struct TableColumn {
  std::string name;  // as the statements write it (`rank` back-quoted)
  std::string type;  // the SQL type and its constraints, "smallint unsigned not null"
  ValueKind kind;
};

// An index besides the primary key.
struct TableIndex {
  std::string name;
  std::vector<std::string> columns;
};

// Where a create statement departs from the usual spelling, "create table t (a int, b int,
// primary key (a), index i (b))", it is kept as it has always been written.
struct CreateSpelling {
  bool blank_after_name = true;  // "create table t (" or "create table t("
  std::string unspaced_column;   // a column written right after its comma, without a blank
  bool blank_before_end = false;  // "primary key (a) )"
  bool blank_after_index_name = true;  // "index i (b)" or "index i(b)"
};

class MetricTable {
 public:
  MetricTable(std::string name, std::vector<TableColumn> columns, std::vector<std::string> key,
              CreateSpelling spelling = {}, std::vector<TableIndex> indexes = {});
  // A table made by "create table t(primary key(a, b)) " followed by `select`, whose result has
  // `columns`.
  static MetricTable from_select(std::string name, std::vector<TableColumn> columns,
                                 std::vector<std::string> key, std::string select);

  const std::string& name() const { return name_; }
  const std::vector<TableColumn>& columns() const { return columns_; }

  std::string create_statement() const;
  // The primary key's columns, "a, b".
  std::string key_text() const;
  // Every column in the table's order, "a, b, c": the column list of the inserts.
  std::string column_list() const;

 private:
  std::string name_;
  std::vector<TableColumn> columns_;
  std::vector<std::string> key_;
  CreateSpelling spelling_;
  std::vector<TableIndex> indexes_;
  std::string select_;
};

}  // namespace quav
