// Where the run's options are read from: the `control` table of the risk metrics database, or the
// control file's lines before that table is made, each key found as the table will find it.
#pragma once

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control_file.h"
#include "control_lines.h"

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

  // Where the readers of these values say what they find wrong with one, a line each.
  std::ostream& messages() { return *messages_; }

 protected:
  explicit ControlValues(std::ostream& messages) : messages_(&messages) {}

 private:
  std::ostream* messages_;
};

// The `control` table of the database that `query`'s connection is attached to, named `table` as
// that database spells it. Its readers' messages go to standard error.
class ControlTable : public ControlValues {
 public:
  explicit ControlTable(mysqlpp::Query& query, std::string table = "control");
  std::optional<std::string> find(const std::string& key) override;
  int read(const std::string& key, std::string& value) override;

 private:
  mysqlpp::Query& query_;
  std::string table_;
};

// The lines of a control file as the `control` table of a risk metrics database made now will
// hold them, with the "Control File" row of the file's path, compared by the server once
// (compare_control_lines) under the collation such a table takes (letter case and trailing blanks
// do not count): whether the table takes every line, and which line holds each key the program
// reads, so that the options can be read, and refused, before the database is replaced. Its
// readers' messages are kept, for the check before the drop to say (take_messages).
class ControlFileLines : public ControlValues {
 public:
  // Compares `entries`, of the control file `path`, on `server`, a connection to the server
  // attached to any database or none. A file holds 10 - 100 lines. Raises the wrapper's exception
  // when the server cannot say.
  ControlFileLines(mysqlpp::Connection& server, std::vector<ControlEntry> entries,
                   const std::string& path);

  // The value of the line the table keeps for `key` (metrics_keys::own_file_keys(): a key the
  // program does not read raises std::logic_error), as load_control_file stores it.
  std::optional<std::string> find(const std::string& key) override;
  int read(const std::string& key, std::string& value) override;

  // Why the table would refuse a line, or the "Control File" row; empty when it takes them all.
  const std::string& refused() const { return compared_.refused; }
  // The values, as written, of every line whose key the table stores as `key` (of
  // own_file_keys()), in file order: a repeat, which refused() names, among them.
  std::vector<std::string> values_of(const std::string& key) const;
  // The lines whose keys, as the table stores them, end in "database": every key of either
  // program that names a database.
  std::vector<const ControlEntry*> database_lines() const;

  // What the readers have said since the last call, a line each.
  std::vector<std::string> take_messages();

 private:
  std::size_t name_index(const std::string& key) const;

  std::vector<ControlEntry> entries_;
  std::vector<std::string> names_;
  ControlLineComparison compared_;
  std::ostringstream said_;
};

// The value of a control file's line as the `control` table stores it: the "sim desc file" path
// (that key exactly) with every "\" turned into "/", any other value as written.
std::string control_row_value(const ControlEntry& entry);

}  // namespace quav
