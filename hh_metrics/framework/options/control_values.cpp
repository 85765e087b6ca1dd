// Where the run's options are read from: the `control` table, or the control file's lines.
#include "control_values.h"

#include <mysql++/mysql++.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "control_table.h"
#include "metrics_keys.h"

namespace quav {

namespace {

// Keys of either program that name a database end so.
const char* const kDatabaseKeySuffix = "database";

}  // namespace

// Messages from these readers go straight to standard error.
ControlTable::ControlTable(mysqlpp::Query& query, std::string table)
    : ControlValues(std::cerr), query_(query), table_(std::move(table)) {}

std::optional<std::string> ControlTable::find(const std::string& key) {
  return control_value(query_, key, table_);
}

int ControlTable::read(const std::string& key, std::string& value) {
  return read_control_string(query_, key, value, table_);
}

// The base keeps only the address of said_, so messages collect there for take_messages. compared_
// is built from entries_ and names_, which are declared before it and so are initialised first;
// moving compared_ above them would pass empty vectors.
ControlFileLines::ControlFileLines(mysqlpp::Connection& server, std::vector<ControlEntry> entries,
                                   const std::string& path)
    : ControlValues(said_),
      entries_(std::move(entries)),
      names_(metrics_keys::own_file_keys()),
      compared_(compare_control_lines(server, entries_, created_control_table(path), names_,
                                      kDatabaseKeySuffix)) {}

// The index of `key` in own_file_keys() order, which is also the order of compared_.lines_of. The
// match is exact, so a key must be spelled as in metrics_keys.
std::size_t ControlFileLines::name_index(const std::string& key) const {
  const auto name = std::find(names_.begin(), names_.end(), key);
  if (name == names_.end()) {
    throw std::logic_error("the control file's lines were not compared with the key \"" + key +
                           "\"");
  }
  return static_cast<std::size_t>(name - names_.begin());
}

std::optional<std::string> ControlFileLines::find(const std::string& key) {
  // A second line with the same key would not reach the table: the first one holds the key.
  const std::optional<std::size_t> line = compared_.lines_of.at(name_index(key));
  if (!line) return std::nullopt;
  // Returns the value as the table would store it, so a "sim desc file" path comes back with "/"
  // in place of "\".
  return control_row_value(entries_.at(*line));
}

int ControlFileLines::read(const std::string& key, std::string& value) {
  if (const std::optional<std::string> found = find(key)) {
    value = *found;
    return 0;
  }
  // The same message ControlTable prints, but written to said_ for the check before the drop.
  messages() << "Failed to find value in control file for " << key << std::endl;
  return 1;
}

// name_of maps each line to the names_ index its key compares equal to. For example, lines
// "gender" and "GENDER " would both yield kGender's values, in file order.
std::vector<std::string> ControlFileLines::values_of(const std::string& key) const {
  const std::size_t name = name_index(key);
  std::vector<std::string> values;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (compared_.name_of.at(i) == name) values.push_back(entries_[i].value);
  }
  return values;
}

// The pointers point into entries_ and stay valid only while this object lives.
std::vector<const ControlEntry*> ControlFileLines::database_lines() const {
  std::vector<const ControlEntry*> lines;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (compared_.ends_in_suffix.at(i)) lines.push_back(&entries_[i]);
  }
  return lines;
}

// Each message ends in a line end, so splitting at line ends gives one entry per message. str("")
// empties the buffer and clear() resets the stream's flags for later writes.
std::vector<std::string> ControlFileLines::take_messages() {
  std::vector<std::string> lines;
  std::istringstream said(said_.str());
  for (std::string line; std::getline(said, line);) lines.push_back(line);
  said_.str("");
  said_.clear();
  return lines;
}

// The comparison with kSimDescFile is exact, so a key differing only in case keeps its value as
// written.
std::string control_row_value(const ControlEntry& entry) {
  return entry.key == metrics_keys::kSimDescFile ? control_file_row_path(entry.value)
                                                 : entry.value;
}

}  // namespace quav
