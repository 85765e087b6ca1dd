// One run per output database: the server lock on the name of the database, or of a table, that a
// run replaces.
#include "run_lock.h"

#include <mysql++/mysql++.h>

#include "database_names.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

namespace {

// Takes the lock named `prefix` and the digest `digest_sql` (lock names are at most 64 characters
// and compared exactly), waiting kRunLockWaitSeconds at most.
bool claim(mysqlpp::Connection& conn, const std::string& prefix, const std::string& digest_sql) {
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult result =
      store_statement(query, "select get_lock(concat(" + sql_quote(conn, prefix) + ", " +
                                 digest_sql + "), " + std::to_string(kRunLockWaitSeconds) + ")");
  const mysqlpp::String& got = result.at(0).at(0);
  return !got.is_null() && std::string(got.data(), got.length()) == "1";
}

}  // namespace

bool claim_output_database(mysqlpp::Connection& conn, const std::string& name) {
  require_connected(conn);
  const std::string folded = server_folded(conn, {name}).front();
  return claim(conn, "quav output ", "md5(" + sql_quote(conn, folded) + ")");
}

bool claim_output_table(mysqlpp::Connection& conn, const std::string& database,
                        const std::string& table) {
  require_connected(conn);
  // The database's digest has a fixed length, so no other pair of names gives the same text.
  const std::string folded = server_folded(conn, {database}).front();
  return claim(conn, "quav table ",
               "md5(concat(md5(" + sql_quote(conn, folded) + "), " + sql_quote(conn, table) + "))");
}

}  // namespace quav
