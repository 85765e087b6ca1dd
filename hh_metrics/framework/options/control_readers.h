// Typed readers of one value of a database's `control` table, and the conversions they use.
#pragma once

#include <optional>
#include <string>

namespace mysqlpp {
class Connection;
class Query;
}  // namespace mysqlpp

namespace quav {

class ControlValues;

// A control value as a whole number: every blank removed, then an optionally signed decimal
// integer, which may end in "." followed only by zeros ("12.00", " 1 2"). nullopt for anything
// else, also for a number outside the range of int.
std::optional<int> parse_whole_number(const std::string& text);

// A control value as a finite real number, blanks around it allowed; nullopt for anything else.
std::optional<double> parse_control_real(const std::string& text);

// Each reads the value of `key` from `control`, and returns 0, or 1 after its message (the output
// left as it was).
int read_control_int(ControlValues& control, const std::string& key, int& value);
int read_control_chars(ControlValues& control, const std::string& key, std::string& text);
// true only for "true" in any letter case.
int read_control_bool(ControlValues& control, const std::string& key, bool& flag);

// The same on the `control` table of the database that `query`'s connection is attached to.
int read_control_int(mysqlpp::Query& query, const std::string& key, int& value);
// `table`: the `control` table as its database spells it (hh_risk's may be in another case).
int read_control_chars(mysqlpp::Query& query, const std::string& key, std::string& text,
                       const std::string& table = "control");
int read_control_bool(mysqlpp::Query& query, const std::string& key, bool& flag);

// read_control_chars on the `control` table of the risk results database on `results`, which
// hh_risk fills from its own control file and `control_table` names as that database spells it: a
// missing value is reported as missing from that table (naming the database), with a second line
// on how to give it.
int read_results_control_chars(mysqlpp::Connection& results, const std::string& control_table,
                               const std::string& key, std::string& text);
// The same, returning its messages (lines joined by a line end) rather than printing them; empty
// when `text` holds the value.
std::string results_control_value(mysqlpp::Connection& results, const std::string& control_table,
                                  const std::string& key, std::string& text);

}  // namespace quav
