// Where the run's options are read from: the `control` table, or the control file's lines.
#include "control_values.h"

#include <mysql++/mysql++.h>

#include <iostream>

#include "control_table.h"
#include "database_names.h"
#include "metrics_keys.h"

namespace quav {

std::optional<std::string> ControlTable::find(const std::string& key) {
  return control_value(query_, key, table_);
}

int ControlTable::read(const std::string& key, std::string& value) {
  return read_control_string(query_, key, value, table_);
}

ControlFileLines::ControlFileLines(mysqlpp::Connection& server,
                                   const std::vector<ControlEntry>& entries)
    : server_(server) {
  for (const ControlEntry& entry : entries) {
    keys_.push_back(entry.key);
    values_.push_back(control_row_value(entry));
  }
}

std::optional<std::string> ControlFileLines::find(const std::string& key) {
  const std::vector<bool> matches = new_control_keys_among(server_, keys_, {{key}, ""});
  // A second line with the same key would not reach the table: the first one holds the key.
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (matches[i]) return values_[i];
  }
  return std::nullopt;
}

int ControlFileLines::read(const std::string& key, std::string& value) {
  try {
    if (const std::optional<std::string> found = find(key)) {
      value = *found;
      return 0;
    }
  } catch (const mysqlpp::Exception& e) {
    std::cerr << "Error retrieving value from control file for " << key << "; " << e.what()
              << std::endl;
    return 1;
  }
  std::cerr << "Failed to find value in control file for " << key << std::endl;
  return 1;
}

std::string control_row_value(const ControlEntry& entry) {
  return entry.key == metrics_keys::kSimDescFile ? control_file_row_path(entry.value)
                                                 : entry.value;
}

}  // namespace quav
