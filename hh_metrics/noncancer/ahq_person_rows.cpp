// The `ahq` rows of the Ombrel annual hazard.
#include "ahq_person_rows.h"

#include <iostream>
#include <set>

#include "db_connect.h"
#include "lock_wait.h"
#include "result_fields.h"

namespace quav::noncancer {

namespace {

const char* const kWriteFailure =
    "Error writing modeled individuals to ahq table in output database; ";
// Every insert fills the same five ahq columns; callers append the select list and source, so the
// person number comes first.
const char* const kHead = "insert into ahq (person_num, hsect, age, gender, RaceID) select ";

// Goes through integer_field with the column name, so the text spliced into SQL is a plain decimal
// integer rather than the field's raw text.
std::string number_of(const mysqlpp::String& field, const char* column) {
  return std::to_string(integer_field(field_text(field), column));
}

// One person at a time, in loop order: every group in which the person is chosen and has a
// `per_results` row is a candidate until the table takes one of its rows.
int write_one_at_a_time(mysqlpp::Connection& metrics, const std::string& micro_db,
                        const std::string& per_results, const std::string& gender,
                        const std::string& race, bool& all_written) {
  mysqlpp::StoreQueryResult candidates;
  try {
    // nc_first is emptied so that it ends up naming only the groups whose rows this path wrote.
    execute(metrics, "delete from nc_first");
    mysqlpp::Query query = metrics.query();
    // Ordering by year, group, then person puts a person's earliest candidate first, so the first
    // accepted row decides.
    candidates = store_statement(
        query,
        "select person_num, pr_recnum, year_ord, group_ord from nc_taken where taken and "
        "pr_recnum is not null order by year_ord, group_ord, person_num");
  } catch (const mysqlpp::Exception& e) {
    std::cerr << kWriteFailure << e.what() << std::endl;
    return 1;
  }
  // persons collects everyone with a candidate, and written those with an accepted row. For
  // example, three persons where one has every row refused gives sizes 3 and 2, so all_written
  // becomes false.
  std::set<std::string> persons, written;
  for (std::size_t i = 0; i < candidates.num_rows(); ++i) {
    const mysqlpp::Row& c = candidates[i];
    try {
      const std::string person = number_of(c[0], "person_num");
      persons.insert(person);
      // Later candidates of a person already written are skipped, so each person gets at most one
      // row.
      if (written.count(person) > 0) continue;
      const std::string recnum = number_of(c[1], "pr_recnum");
      try {
        execute(metrics, kHead + person + ", p.hsect, p.age, " + gender + ", " + race + " from " +
                             micro_db + "." + per_results + " p where p.recnum = " + recnum);
      } catch (const mysqlpp::BadQuery& e) {
        // A lost connection is rethrown to the outer handler, which reports it and returns 1; any
        // other refusal only skips this candidate.
        if (connection_lost(e.errnum())) throw;
        std::cerr << "Error writing peron# " << person << " to output database; " << e.what()
                  << std::endl;
        continue;
      }
      // Recorded only after the ahq insert succeeded, so nc_first matches the written rows.
      execute(metrics, "insert into nc_first values (" + person + ", " + recnum + ", " +
                           number_of(c[2], "year_ord") + ", " + number_of(c[3], "group_ord") + ")");
      written.insert(person);
    } catch (const std::exception& e) {
      std::cerr << kWriteFailure << e.what() << std::endl;
      return 1;
    }
  }
  // all_written is set only here; the one-statement success path leaves it as the caller set it.
  all_written = written.size() == persons.size();
  return 0;
}

}  // namespace

int write_person_rows(mysqlpp::Connection& metrics, const std::string& micro_db,
                      const std::string& per_results, const std::string& gender,
                      const std::string& race, bool& all_written) {
  try {
    execute(metrics, kHead + std::string("f.person_num, p.hsect, p.age, ") + gender + ", " + race +
                         " from nc_first f join " + micro_db +
                         "." + per_results + " p on p.recnum = f.pr_recnum");
    return 0;
  } catch (const mysqlpp::BadQuery& e) {
    // Only a lost connection ends here with 1; any other BadQuery falls through to the
    // one-at-a-time path.
    if (connection_lost(e.errnum())) {
      std::cerr << kWriteFailure << e.what() << std::endl;
      return 1;
    }
  } catch (const mysqlpp::Exception& e) {
    // Other library exceptions are not retried.
    std::cerr << kWriteFailure << e.what() << std::endl;
    return 1;
  }
  // A refused multi-row statement writes none of its rows.
  return write_one_at_a_time(metrics, micro_db, per_results, gender, race, all_written);
}

}  // namespace quav::noncancer
