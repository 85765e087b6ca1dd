// Input tables found whatever letter case their database gives their names.
#include "table_names.h"

#include <algorithm>
#include <mysql++/mysql++.h>
#include <stdexcept>

#include "database_names.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// Table names are compared as a server that folds them compares them; the programs' names are
// ASCII, and a listed name that holds other letters never equals one of them folded so.
std::string ascii_folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return name;
}

}  // namespace

TableNames::TableNames(mysqlpp::Connection& conn, const std::vector<std::string>& tables,
                       const std::string& database)
    : looked_up_(true) {
  std::map<std::string, std::string> wanted;  // folded -> README name
  for (const std::string& table : tables) {
    spellings_[table];
    wanted.emplace(ascii_folded(table), table);
  }
  // A server that folds names finds every table under the names as given and holds none under
  // two spellings: the statements then stay as written.
  if (!conn.connected() || server_folds_names(conn)) return;
  // The server lists every name as it holds it: folded on a server that folds them, as made
  // otherwise.
  const mysqlpp::StoreQueryResult listed = store_statement(
      conn, database.empty() ? std::string("show tables")
                             : "show tables from " + quote_identifier(database));
  for (const mysqlpp::Row& row : listed) {
    const std::string name(row[0].data(), row[0].length());
    const auto match = wanted.find(ascii_folded(name));
    if (match != wanted.end()) spellings_[match->second].push_back(name);
  }
}

std::string TableNames::operator()(const std::string& table) const {
  if (!looked_up_) return table;
  const auto entry = spellings_.find(table);
  if (entry == spellings_.end()) {
    throw std::logic_error("the input table " + table + " was not looked up");
  }
  const std::vector<std::string>& names = entry->second;
  if (names.empty()) return entry->first;
  const auto same = std::find(names.begin(), names.end(), entry->first);
  return same != names.end() ? *same : names.front();
}

std::vector<std::string> TableNames::spellings(const std::string& table) const {
  const auto entry = spellings_.find(table);
  return entry == spellings_.end() ? std::vector<std::string>() : entry->second;
}

std::string TableNames::ambiguous() const {
  std::string text;
  for (const auto& [table, listed] : spellings_) {
    if (listed.size() < 2) continue;
    std::vector<std::string> names = listed;
    std::sort(names.begin(), names.end());
    if (!text.empty()) text += "; ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
  }
  return text;
}

std::string TableNames::refusal(const std::string& database) const {
  const std::string tables = ambiguous();
  return tables.empty() ? tables : ambiguous_tables_reason(database, tables);
}

std::string ambiguous_tables_reason(const std::string& database, const std::string& tables) {
  return "The database " + database + " holds the tables " + tables +
         ", whose names differ only in letter case: the run reads each of them under one name "
         "and cannot tell which is meant. Drop or rename all but one of them.";
}

}  // namespace quav
