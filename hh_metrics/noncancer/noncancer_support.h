// What the noncancer calculators share besides the run object: SQL lists of numbers, the
// distinct chemical aggregation pairs, the gender codes as a char(1) column gives them back,
// counts read back, people counts rounded without loss, statements run in turn, and work tables
// and their rows.
#pragma once

#include <mysql++/mysql++.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "metrics_row.h"
#include "output_rows.h"
#include "value_records.h"

namespace quav::noncancer {

// Numbers joined with "," for an "in (...)" condition or a values list.
std::string int_list(const std::vector<int>& numbers);

// A chemical aggregation group: (chemical, 0) one chemical, (0, organ) one target organ, (0, 0)
// all chemicals.
struct AggregationPair {
  int chemical;
  int organ;
  bool operator==(const AggregationPair& o) const {
    return chemical == o.chemical && organ == o.organ;
  }
};

// The pairs of the run's chemical dimension in its order, each once: an organ group 0 (chemicals
// without a target organ) has the pair of all chemicals, and a hazard row cannot tell the two
// apart, so the pair is kept once.
std::vector<AggregationPair> aggregation_pairs(const std::vector<PersonValue>& groups);

// Whether two gender texts are the same code as the server compares them: without regard to case
// or trailing blanks (a char(1) column gives the code " " of summed genders back empty, and a
// demographic group may spell "M" as "m").
bool same_gender(std::string a, std::string b);

// The position in `genders` of the gender code that a column gave back as `stored`; -1 when none.
int gender_position(const std::vector<std::string>& genders, const std::string& stored);

// The one number of a count statement on `conn`; nullopt after `message` and the server's text.
std::optional<long long> count_of(mysqlpp::Connection& conn, const std::string& sql,
                                  const char* message);

// Inserts `rows`, each the texts of its values, into `table` with one statement; none when there
// are no rows. The wrapper's exception propagates.
void insert_values(mysqlpp::Connection& conn, const std::string& table,
                   const std::vector<std::vector<std::string>>& rows);

// A statement of a step: its failure is reported with `message` and the server's text. `check`,
// when given, runs first; a status that is not 0 (after its own message) ends the step there.
struct Statement {
  std::string sql;
  const char* message;
  std::function<int()> check = nullptr;
};

// Runs `statements` in order on `conn`. Returns 0, or 1 after the message of the first that failed.
int run_statements(mysqlpp::Connection& conn, const std::vector<Statement>& statements);

// Temporary work tables of one step, dropped when the step returns, also on its failure paths.
class WorkTables {
 public:
  explicit WorkTables(mysqlpp::Connection& conn) : conn_(conn) {}
  ~WorkTables();
  WorkTables(const WorkTables&) = delete;
  WorkTables& operator=(const WorkTables&) = delete;

  // Creates the temporary table `name` with the column and key text `definition`; the wrapper's
  // exception propagates.
  void create(const std::string& name, const std::string& definition);

 private:
  mysqlpp::Connection& conn_;
  std::vector<std::string> names_;
};

}  // namespace quav::noncancer
