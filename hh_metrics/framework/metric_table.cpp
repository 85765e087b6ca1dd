// The shape of a metric table and the texts made of it.
#include "metric_table.h"

#include <stdexcept>

namespace quav {

namespace {

// Names are joined with ", ", which differs from the "," of the description lists.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  return text;
}

}  // namespace

MetricTable::MetricTable(std::string name, std::vector<TableColumn> columns,
                         std::vector<std::string> key, CreateSpelling spelling)
    : name_(std::move(name)),
      columns_(std::move(columns)),
      key_(std::move(key)),
      spelling_(std::move(spelling)) {
  // Every key column must name a declared column. A bad declaration throws logic_error when the
  // table is built, before any statement reaches the server.
  for (const std::string& k : key_) {
    bool found = false;
    for (const TableColumn& c : columns_) found = found || c.name == k;
    if (!found) throw std::logic_error("a key column " + k + " that " + name_ + " does not have");
  }
}

std::string MetricTable::create_statement() const {
  // blank_after_name picks between "create table t (" and "create table t(".
  std::string text = "create table " + name_ + (spelling_.blank_after_name ? " (" : "(");
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const TableColumn& c = columns_[i];
    // Every column after the first gets a comma, bare only for unspaced_column. For lcr this gives
    // "woe_id smallint unsigned not null,risk_value float not null".
    if (i > 0) text += c.name == spelling_.unspaced_column ? "," : ", ";
    text += c.name + " " + c.type;
  }
  // The key follows the columns in the key's own order. blank_before_end yields "primary key (a)
  // )" instead of "primary key (a))".
  return text + ", primary key (" + key_text() + (spelling_.blank_before_end ? ") )" : "))");
}

std::string MetricTable::key_text() const { return joined(key_); }

// The names come out in declared order, the same order the create statement uses, so inserts line
// up with the table.
std::string MetricTable::column_list() const {
  std::vector<std::string> names;
  for (const TableColumn& c : columns_) names.push_back(c.name);
  return joined(names);
}

}  // namespace quav
