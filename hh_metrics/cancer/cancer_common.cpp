// What the cancer calculators share besides the run object.
#include "cancer_common.h"

#include <iostream>
#include <set>

#include "db_connect.h"
#include "result_fields.h"
#include "sql_text.h"

namespace quav::cancer {

std::string id_list(const std::vector<int>& ids) {
  std::set<int> seen;
  std::string list;
  for (int id : ids) {
    if (!seen.insert(id).second) continue;
    if (!list.empty()) list += ", ";
    list += std::to_string(id);
  }
  return list;
}

namespace {
std::string attached_name(mysqlpp::Connection& conn) {
  require_connected(conn);
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult rows = query.store("select database()");
  return text_of(rows[0][0]);
}
}  // namespace

std::string database_of(mysqlpp::Connection& conn) { return quote_identifier(attached_name(conn)); }

void connect_alike(const MetricsGenerator& run, mysqlpp::Connection& source,
                   mysqlpp::Connection& target) {
  connect_to(target, run.credentials(), attached_name(source));
}

std::string cancer_description(const MetricsGenerator& run, const std::string& labels) {
  return run.metric_description + "; " + labels + run.race_description + "; " +
         run.gender_description + "; " + run.chemical_description;
}

int create_output_table(mysqlpp::Connection& metrics, const char* create,
                        const std::string& failure) {
  try {
    require_connected(metrics);
    execute(metrics, create);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << failure << e.what() << std::endl;
    return 1;
  }
  return 0;
}

std::optional<int> stop_without_results(mysqlpp::Connection& metrics) {
  try {
    if (count_of(metrics, "select count(*) from acr_risk") < 1) {
      std::cerr << "No cancer results produced for these chemicals. " << std::endl;
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "Error getting count from acr_risk table in output database; " << e.what()
              << std::endl;
    return 1;
  }
  return std::nullopt;
}

long long count_of(mysqlpp::Connection& conn, const std::string& statement) {
  require_connected(conn);
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult rows = query.store(statement);
  if (rows.num_rows() == 0) throw FieldError("the count returned no row");
  return integer_field(field_text(rows[0][0]), "count(*)");
}

}  // namespace quav::cancer
