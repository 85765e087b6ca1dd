// Typed readers of one value of a database's `control` table, and the conversions they use.
#include "control_readers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <mysql++/mysql++.h>

#include "connection_facts.h"
#include "control_file.h"
#include "control_table.h"
#include "control_values.h"

namespace quav {

// Strips every space and tab, even inside the digits, and accepts a decimal point only when zeros
// alone follow it. So " 1 2.00" gives 12 and "1.5" gives none. The value must fit an int:
// "-2147483648" passes, "2147483648" does not.
std::optional<int> parse_whole_number(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '\t') digits += c;
  }
  const auto point = digits.find('.');
  if (point != std::string::npos) {
    // Any character after the point other than '0' refuses the text, so "3.0x" fails here along
    // with "3.01".
    if (digits.find_first_not_of('0', point + 1) != std::string::npos) return std::nullopt;
    digits.erase(point);
  }
  std::size_t start = (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) ? 1 : 0;
  // An empty text, or a bare sign (also left by "-.0"), has no digits to read.
  if (digits.size() == start) return std::nullopt;
  unsigned long long value = 0;
  const char* first = digits.data() + start;
  const char* last = digits.data() + digits.size();
  // The digits are read unsigned, so a second sign, as in "+-5", makes the read fail.
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  const bool negative = digits[0] == '-';
  // The bound on the magnitude is 2147483648 for a negative value and 2147483647 otherwise.
  const long long magnitude_limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  if (value > static_cast<unsigned long long>(magnitude_limit)) return std::nullopt;
  const long long signed_value =
      negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  return static_cast<int>(signed_value);
}

// Trims blanks only at the ends, and strtod must consume the whole rest. " 2.5e3 " gives 2500,
// while "2.5 e3" and "1e999" (infinite) give none.
std::optional<double> parse_control_real(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  const std::string number = text.substr(first, last - first + 1);
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// On a failed read or parse, `value` keeps what it held before.
int read_control_int(ControlValues& control, const std::string& key, int& value) {
  std::string text;
  if (control.read(key, text) != 0) return 1;
  const auto number = parse_whole_number(text);
  if (!number) {
    control.messages() << "Value for " << key << " in control file is not a whole number: " << text
                       << std::endl;
    return 1;
  }
  value = *number;
  return 0;
}

int read_control_chars(ControlValues& control, const std::string& key, std::string& text) {
  return control.read(key, text);
}

// Fails only when the read fails; any text read is turned into the flag, not refused.
int read_control_bool(ControlValues& control, const std::string& key, bool& flag) {
  std::string text;
  if (control.read(key, text) != 0) return 1;
  flag = value_is_true(text);
  return 0;
}

// The Query overloads wrap the query in a ControlTable and hand it to the readers above.
int read_control_int(mysqlpp::Query& query, const std::string& key, int& value) {
  ControlTable control(query);
  return read_control_int(control, key, value);
}

int read_control_chars(mysqlpp::Query& query, const std::string& key, std::string& text,
                       const std::string& table) {
  ControlTable control(query, table);
  return read_control_chars(control, key, text);
}

int read_control_bool(mysqlpp::Query& query, const std::string& key, bool& flag) {
  ControlTable control(query);
  return read_control_bool(control, key, flag);
}

// Returns an empty string once `text` is set, else the message to show. The wrapper's exceptions
// become that message instead of propagating.
std::string results_control_value(mysqlpp::Connection& results, const std::string& control_table,
                                  const std::string& key, std::string& text) {
  // The message names the table, not "control file": a user who gave the key to hh_metrics' own
  // file would not see why it is missing.
  const std::string where =
      "the control table of the risk results database" + naming_attached_database(results, " ");
  try {
    mysqlpp::Query query = results.query();
    if (const std::optional<std::string> found = control_value(query, key, control_table)) {
      text = *found;
      return "";
    }
  } catch (const mysqlpp::Exception& e) {
    return "Error reading the value of " + key + " from " + where + "; " + e.what();
  }
  // Reached when the query ran but the table holds no row for `key`.
  return "Failed to find value in " + where + " for " + key +
         "\nhh_risk fills that table from its own control file: give the key to hh_risk's control "
         "file, or add the row to that table (hh_metrics' own control file is not read for it).";
}

// Prints the message from results_control_value to standard error and returns 1 when there is one.
int read_results_control_chars(mysqlpp::Connection& results, const std::string& control_table,
                               const std::string& key, std::string& text) {
  const std::string refusal = results_control_value(results, control_table, key, text);
  if (refusal.empty()) return 0;
  std::cerr << refusal << std::endl;
  return 1;
}

}  // namespace quav
