// The shape of a metric table and the texts made of it.
#include "metric_table.h"

#include <stdexcept>

namespace quav {

namespace {

// Joins the names with ", " between them and none at the ends, so {"a", "b"} gives "a, b" and an
// empty vector gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text;
}

}  // namespace

MetricTable::MetricTable(std::string name, std::vector<TableColumn> columns,
                         std::vector<std::string> key, CreateSpelling spelling,
                         std::vector<TableIndex> indexes)
    : name_(std::move(name)),
      columns_(std::move(columns)),
      key_(std::move(key)),
      spelling_(std::move(spelling)),
      indexes_(std::move(indexes)) {
  // Every column the primary key or any index names must be one of the declared columns. Key and
  // index columns are gathered into one list, and each is looked up among `columns_`; the first
  // name that is not found throws, so a table can never reach `create_statement()` with an index
  // on an absent column.
  std::vector<std::string> indexed = key_;
  for (const TableIndex& index : indexes_) {
    indexed.insert(indexed.end(), index.columns.begin(), index.columns.end());
  }
  for (const std::string& k : indexed) {
    bool found = false;
    for (const TableColumn& c : columns_) found = found || c.name == k;
    if (!found) throw std::logic_error("a key column " + k + " that " + name_ + " does not have");
  }
}

MetricTable MetricTable::from_select(std::string name, std::vector<TableColumn> columns,
                                     std::vector<std::string> key, std::string select) {
  MetricTable table(std::move(name), std::move(columns), std::move(key));
  table.select_ = std::move(select);
  return table;
}

std::string MetricTable::create_statement() const {
  // A table made by `from_select` takes its columns from the select's result, so its declared
  // columns, spelling and indexes are not written; only the primary key is, spelled "primary key("
  // with no blank.
  if (!select_.empty()) {
    return "create table " + name_ + "(primary key(" + key_text() + ")) " + select_;
  }
  std::string text = "create table " + name_ + (spelling_.blank_after_name ? " (" : "(");
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const TableColumn& c = columns_[i];
    // Only the column named by `spelling_.unspaced_column` follows its comma without a blank, as
    // in "...not null,risk_value float not null".
    if (i > 0) text += c.name == spelling_.unspaced_column ? "," : ", ";
    text += c.name + " " + c.type;
  }
  // The primary key always comes after the last column. Unlike the select form, it is spelled with
  // a blank, "primary key (".
  text += ", primary key (" + key_text() + ")";
  for (const TableIndex& index : indexes_) {
    text += ", index " + index.name + (spelling_.blank_after_index_name ? " (" : "(") +
            joined(index.columns) + ")";
  }
  // With `blank_before_end` the statement ends "...) )" instead of "...))".
  return text + (spelling_.blank_before_end ? " )" : ")");
}

std::string MetricTable::key_text() const { return joined(key_); }

std::string MetricTable::column_list() const {
  std::vector<std::string> names;
  for (const TableColumn& c : columns_) names.push_back(c.name);
  return joined(names);
}

}  // namespace quav
