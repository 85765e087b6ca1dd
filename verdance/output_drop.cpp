// The output tables the run drops, and the rights it needs to make them again, found out before
// anything is dropped.
#include "output_drop.h"

#include <strings.h>

#include <mysql++/mysql++.h>

#include "field_readers.h"
#include "lock_wait.h"
#include "sql_text.h"
#include "table_names.h"
#include "table_rights.h"

namespace verdance {

namespace {

using quav::TableRight;

// What the connection's database holds under the name `name`: a base table or not (a view), and
// its columns in order. Names are compared as bytes: the server's own listing compares them
// without regard to case, which would take the columns of the output table as well. A database
// holds 10 - 10^3 tables; this is asked only for the rare other spelling of an output table.
struct HeldTable {
  bool base = false;
  std::vector<std::string> columns;
};

HeldTable Held(mysqlpp::Connection& conn, const std::string& name) {
  const mysqlpp::StoreQueryResult result = quav::store_statement(
      conn,
      "select t.table_type, c.column_name from information_schema.tables t left join "
      "information_schema.columns c on c.table_schema = t.table_schema and c.table_name = "
      "binary t.table_name where t.table_schema = database() and t.table_name = binary " +
          quav::sql_quote(conn, name) + " order by c.ordinal_position");
  HeldTable held;
  for (const mysqlpp::Row& row : result) {
    held.base = quav::field_text(row[0]).value_or("") == "BASE TABLE";
    if (const auto column = quav::field_text(row[1])) held.columns.emplace_back(*column);
  }
  return held;
}

bool SameColumns(const std::vector<std::string>& held, const CTableDef& output) {
  if (held.size() != output.columns.size()) return false;
  for (std::size_t i = 0; i < held.size(); ++i) {
    // Column names are compared as the server compares them, without regard to case.
    if (strcasecmp(held[i].c_str(), output.columns[i].name.c_str()) != 0) return false;
  }
  return true;
}

std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

std::vector<const CTableDef*> ReplacedOutputTables() {
  return {&g_timesTable,     &g_controlTable,      &g_resultsTable,
          &g_veNamesTable,   &g_receptorNamesTable, &g_chemicalNamesTable,
          &g_bmNamesTable,   &g_compNamesTable,     &g_selectedTimesTable};
}

std::string PlanOutputDrop(mysqlpp::Connection& conn, const std::string& database,
                           OutputDrop& drop) {
  const std::vector<const CTableDef*> outputs = ReplacedOutputTables();
  std::vector<std::string> names;
  for (const CTableDef* table : outputs) names.push_back(table->name);
  const quav::TableNames held(conn, names);
  OutputDrop planned;
  for (const CTableDef* table : outputs) {
    planned.names.push_back(table->name);
    for (const std::string& other : held.spellings(table->name)) {
      if (other == table->name) continue;
      const HeldTable found = Held(conn, other);
      if (!found.base || !SameColumns(found.columns, *table)) {
        std::vector<std::string> own;
        for (const ColumnDef& column : table->columns) own.push_back(column.name);
        return "The ER output database " + database + " holds " +
               (found.base ? "a table " : "a view ") + other +
               ", whose name differs from that of the output table " + table->name +
               " only in letter case" +
               (found.base ? " but whose columns (" + ListOf(found.columns) +
                                 ") are not those the run makes (" + ListOf(own) + ")"
                           : std::string()) +
               ": the run would drop it with its own output tables. Rename it.";
      }
      planned.names.push_back(quav::quote_identifier(other));
      planned.others.push_back({other, table->name});
    }
  }
  drop = std::move(planned);
  return "";
}

std::string OutputRightsRefusal(mysqlpp::Connection& conn, const std::string& database) {
  std::string refusal = quav::table_rights_refusal(
      conn, database, quav::kAnyTable,
      {TableRight::kDrop, TableRight::kCreate, TableRight::kInsert, TableRight::kUpdate,
       TableRight::kDelete, TableRight::kIndex, TableRight::kCreateTemporary},
      "make the output tables of " + database);
  for (const CTableDef* read : {&g_timesTable, &g_resultsTable, &g_selectedTimesTable}) {
    if (!refusal.empty()) break;
    refusal = quav::table_rights_refusal(conn, database, read->name, {TableRight::kSelect},
                                         "read back the output table " + read->name + " of " +
                                             database);
  }
  return refusal;
}

}  // namespace verdance
