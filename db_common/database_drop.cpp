// Dropping a database that a run replaces, whatever files its directory holds.
#include "database_drop.h"

#include <iostream>
#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include "lock_wait.h"
#include "sql_text.h"

namespace quav {

// Sends one drop and turns only one failure into a warning and a true result: the server could not
// remove the database's directory after its tables were gone.
bool dropped_but_for_its_directory(mysqlpp::Connection& conn, const std::string& name,
                                   const std::string& what) {
  mysqlpp::Query query = conn.query();
  try {
    exec_statement(query, "drop database if exists " + quote_identifier(name));
    return false;
  } catch (const mysqlpp::BadQuery& e) {
    if (e.errnum() != ER_DB_DROP_RMDIR) throw;
    // The drop may have stopped part way, so the tables still listed under the name decide: the
    // original error is raised again unless the count comes back as exactly one row reading 0.
    const mysqlpp::StoreQueryResult left = store_statement(
        query, "select count(*) from information_schema.tables where table_schema = " +
                   sql_quote(conn, name));
    if (left.num_rows() != 1 || std::string(left[0][0].data(), left[0][0].length()) != "0") throw;
    std::cerr << "Warning: the " << what << " " << name
              << " was emptied, but its directory on the database server's host holds files the "
                 "server did not make, such as an export written there by an earlier run ("
              << e.what()
              << "). The run makes its tables in the emptied database; remove those files to let "
                 "the server drop it."
              << std::endl;
    return true;
  }
}

}  // namespace quav
