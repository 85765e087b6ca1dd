// The reads a run declares, probed as the run's user before the run replaces its outputs.
#include "table_reads.h"

#include <algorithm>

#include "sql_text.h"
#include "table_rights.h"

namespace quav {

// Joins each column after the first with ", ", so {"person", "age"} gives "`person`, `age`"; a
// read of rows alone, with no columns, gives an empty text.
std::string select_list(const TableRead& read) {
  std::string list;
  for (const std::string& column : read.columns) {
    list += (list.empty() ? "" : ", ") + quote_identifier(column);
  }
  return list;
}

namespace {

// A linear search keeps each table once, at the place of its first read, which is cheap for the 10
// - 50 reads a program declares.
void add_table_name(std::vector<std::string>& names, const TableRead& read) {
  if (std::find(names.begin(), names.end(), read.table) == names.end()) {
    names.push_back(read.table);
  }
}

}  // namespace

std::vector<std::string> table_names_of(std::initializer_list<const TableRead*> reads) {
  std::vector<std::string> names;
  // Dereferences every pointer, so none may be null.
  for (const TableRead* read : reads) add_table_name(names, *read);
  return names;
}

std::vector<std::string> table_names_of(const std::vector<TableRead>& reads) {
  std::vector<std::string> names;
  for (const TableRead& read : reads) add_table_name(names, read);
  return names;
}

std::string reads_refusal(mysqlpp::Connection& conn, const std::string& database,
                          const TableNames& tables, const std::vector<TableRead>& reads) {
  for (const TableRead& read : reads) {
    // tables() throws std::logic_error for a table not looked up, before any probe is sent;
    // otherwise it passes the table's spelling in the database, so the probe opens the table the
    // run will read.
    if (std::string refusal = read_refusal(conn, database, tables(read.table), read.columns);
        !refusal.empty()) {
      // Stops at the first refused read: later reads are not probed.
      return refusal;
    }
  }
  return "";
}

}  // namespace quav
