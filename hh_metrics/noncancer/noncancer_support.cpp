// Helpers shared by the noncancer calculators.
#include "noncancer_support.h"

#include <iostream>
#include <utility>

#include "connection_facts.h"
#include "reported_statement.h"
#include "result_fields.h"

namespace quav::noncancer {

// For example, {3, 7} gives "3,7"; an empty vector gives an empty string, which the caller must
// not put into "in ()".
std::string int_list(const std::vector<int>& numbers) {
  std::string list;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) list += ',';
    list += std::to_string(numbers[i]);
  }
  return list;
}

// Keeps the first occurrence of each (number(), age()) pair in input order, comparing each new
// pair with all kept ones.
std::vector<AggregationPair> aggregation_pairs(const std::vector<PersonValue>& groups) {
  std::vector<AggregationPair> pairs;
  for (const PersonValue& g : groups) {
    const AggregationPair pair{g.number(), g.age()};
    bool seen = false;
    for (const AggregationPair& p : pairs) seen = seen || p == pair;
    if (!seen) pairs.push_back(pair);
  }
  return pairs;
}

// Both texts are taken by value, so gender_key receives its own copies.
bool same_gender(std::string a, std::string b) { return gender_key(a) == gender_key(b); }

// Returns the first matching position, so of two codes that compare equal, only the earlier is
// ever found.
int gender_position(const std::vector<std::string>& genders, const std::string& stored) {
  for (std::size_t i = 0; i < genders.size(); ++i) {
    if (same_gender(genders[i], stored)) return static_cast<int>(i);
  }
  return -1;
}

// Any std::exception from the query is printed after `message` and turned into nullopt, so callers
// see one failure case whatever the cause.
std::optional<long long> count_of(mysqlpp::Connection& conn, const std::string& sql,
                                  const char* message) {
  try {
    return quav::count_of(conn, sql);
  } catch (const std::exception& e) {
    std::cerr << message << e.what() << std::endl;
    return std::nullopt;
  }
}

// The value texts go into the statement as they are, so string values must already be quoted. For
// example, {{"1","2"},{"3","4"}} gives "values (1,2),(3,4)".
void insert_values(mysqlpp::Connection& conn, const std::string& table,
                   const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return;
  std::string values;
  for (const auto& row : rows) {
    values += values.empty() ? "(" : ",(";
    for (std::size_t i = 0; i < row.size(); ++i) values += (i > 0 ? "," : "") + row[i];
    values += ")";
  }
  execute(conn, "insert into " + table + " values " + values);
}

// Drops in creation order. A failed drop is swallowed so the destructor never throws, including
// while an exception is already unwinding the step.
WorkTables::~WorkTables() {
  for (const std::string& name : names_) {
    try {
      execute(conn_, "drop temporary table if exists " + name);
    } catch (const mysqlpp::Exception&) {
      // Temporary tables end with the connection in any case.
    }
  }
}

// The name is recorded only after the create succeeds, so a table that was never created is not
// dropped.
void WorkTables::create(const std::string& name, const std::string& definition) {
  execute(conn_, "create temporary table " + name + " (" + definition + ")");
  names_.push_back(name);
}

// A failing check ends the run before its statement executes. The result is then 1 whatever status
// the check returned.
int run_statements(mysqlpp::Connection& conn, const std::vector<Statement>& statements) {
  for (const Statement& s : statements) {
    if (s.check && s.check() != 0) return 1;
    if (run_reported(conn, s.sql, s.message) != 0) return 1;
  }
  return 0;
}

}  // namespace quav::noncancer
