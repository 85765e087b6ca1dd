// One run per output database: the server lock on the name of the database a run replaces.
#include "run_lock.h"

#include <mysql++/mysql++.h>

#include "database_names.h"
#include "db_connect.h"
#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

bool claim_output_database(mysqlpp::Connection& conn, const std::string& name) {
  require_connected(conn);
  // Lock names are at most 64 characters and compared exactly, so the lock is named by a digest
  // of the name as the server folds it.
  const std::string folded = server_folded(conn, {name}).front();
  mysqlpp::Query query = conn.query();
  const mysqlpp::StoreQueryResult result =
      store_statement(query, "select get_lock(concat('quav output ', md5(" +
                                 sql_quote(conn, folded) + ")), " +
                                 std::to_string(kRunLockWaitSeconds) + ")");
  const mysqlpp::String& got = result.at(0).at(0);
  return !got.is_null() && std::string(got.data(), got.length()) == "1";
}

}  // namespace quav
