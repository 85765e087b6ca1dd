// The shape of a metric table, declared once: its name, its columns in the table's order (each
// with its SQL type and the kind of value it takes) and the columns of its primary key. The create
// statement, the key and the column list of the inserts are all made from it, and the writer of
// the table's rows (MetricRows) checks each value against its column.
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

// Where a create statement departs from the usual spelling, "create table t (a int, b int,
// primary key (a))", it is kept as it has always been written.
struct CreateSpelling {
  bool blank_after_name = true;  // "create table t (" or "create table t("
  std::string unspaced_column;   // a column written right after its comma, without a blank
  bool blank_before_end = false;  // "primary key (a) )"
};

class MetricTable {
 public:
  MetricTable(std::string name, std::vector<TableColumn> columns, std::vector<std::string> key,
              CreateSpelling spelling = {});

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
};

}  // namespace quav
