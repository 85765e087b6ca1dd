// Where the run's options are read from: the `control` table of the risk metrics database, or the
// control file's lines before that table is made, each key found as the table will find it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control_file.h"

namespace mysqlpp {
class Connection;
class Query;
}  // namespace mysqlpp

namespace quav {

class ControlValues {
 public:
  virtual ~ControlValues() = default;

  // The value stored under `key`, or nullopt when no row holds it. Raises the wrapper's exception
  // when that cannot be told.
  virtual std::optional<std::string> find(const std::string& key) = 0;

  // Reads the value of `key` into `value`: 0, or 1 after "Failed to find value in control file
  // for " or "Error retrieving value from control file for " and the key (`value` left as it was).
  virtual int read(const std::string& key, std::string& value) = 0;
};

// The `control` table of the database that `query`'s connection is attached to, named `table` as
// that database spells it.
class ControlTable : public ControlValues {
 public:
  explicit ControlTable(mysqlpp::Query& query, std::string table = "control")
      : query_(query), table_(std::move(table)) {}
  std::optional<std::string> find(const std::string& key) override;
  int read(const std::string& key, std::string& value) override;

 private:
  mysqlpp::Query& query_;
  std::string table_;
};

// The lines of a control file as the `control` table of a risk metrics database made now will
// hold them: values as load_control_file stores them, keys compared by the server under the
// collation such a table takes (letter case and trailing blanks do not count), so that the options
// can be read, and refused, before the database is replaced. `server` is a connection to the
// server, attached to any database or none; a file holds 10 - 100 lines, and every lookup asks
// the server once.
class ControlFileLines : public ControlValues {
 public:
  ControlFileLines(mysqlpp::Connection& server, const std::vector<ControlEntry>& entries);
  std::optional<std::string> find(const std::string& key) override;
  int read(const std::string& key, std::string& value) override;

 private:
  mysqlpp::Connection& server_;
  std::vector<std::string> keys_;
  std::vector<std::string> values_;
};

// The value of a control file's line as the `control` table stores it: the "sim desc file" path
// (that key exactly) with every "\" turned into "/", any other value as written.
std::string control_row_value(const ControlEntry& entry);

}  // namespace quav
