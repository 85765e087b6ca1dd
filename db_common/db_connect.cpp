// Database credentials from the environment and connections made the way every program makes them.
#include "db_connect.h"

#include <cstdlib>
#include <iostream>
#include <errmsg.h>
#include <mysql.h>
#include <mysql++/mysql++.h>
#include <mysqld_error.h>

#include "connection_reserve.h"
#include "lock_wait.h"
#include "table_names.h"

namespace quav {

namespace {
// Both connect_to and connect_nonblocking pass this port, with the default host.
constexpr unsigned int kPort = 3306;
}

// The credentials are assigned only after both variables are found, so a failure leaves them as
// they were.
int credentials_from_env(DbCredentials& credentials) {
  const char* user = std::getenv("MYSQL_USER");
  if (user == nullptr) {
    std::cerr << "No database user name in environment. Please set value for MYSQL_USER.\n";
    return 1;
  }
  const char* password = std::getenv("MYSQL_PASSWORD");
  if (password == nullptr) {
    std::cerr << "No database password in environment. Please set value for MYSQL_PASSWORD.\n";
    return 1;
  }
  credentials.user = user;
  credentials.password = password;
  return 0;
}

void connect_to(mysqlpp::Connection& conn, const DbCredentials& credentials,
                const std::string& database) {
  // A connection the run opened before it replaced anything stays its session.
  if (attach_reserved(conn, database)) return;
  // A connection that is already open is closed first, so each call makes a new session with the
  // options below.
  if (conn.connected()) conn.disconnect();
  // Options are dropped by a disconnect, so they are set again for every attempt.
  conn.set_option(new mysqlpp::ReadDefaultGroupOption("client"));
  // The server runs this command at connect time, before kStrictSession and kLongIdleSession are
  // sent, which must be in that order.
  conn.set_option(new mysqlpp::InitCommandOption(lock_wait_init()));
  // An empty database name becomes a null pointer, so the session starts attached to no database.
  conn.connect(database.empty() ? nullptr : database.c_str(), "", credentials.user.c_str(),
               credentials.password.c_str(), kPort);
  conn.query().exec(kStrictSession);
  conn.query().exec(kLongIdleSession);
}

bool connect_nonblocking(MYSQL* mysql, const DbCredentials& credentials,
                         const std::string& database) {
  mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, "client");
  mysql_optionsv(mysql, MYSQL_INIT_COMMAND, lock_wait_init().c_str());
  // The non-blocking option must be set before mysql_real_connect. The && chain stops at the first
  // step that fails, so mysql_error() gives that step's reason.
  return mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr) == 0 &&
         mysql_real_connect(mysql, nullptr, credentials.user.c_str(), credentials.password.c_str(),
                            database.c_str(), kPort, nullptr, 0) != nullptr &&
         mysql_query(mysql, kStrictSession) == 0 && mysql_query(mysql, kLongIdleSession) == 0;
}

void require_connected(mysqlpp::Connection& conn) {
  if (!conn.connected()) throw mysqlpp::ConnectionFailed("Not connected to a database server");
}

std::string attached_database(mysqlpp::Connection& conn) {
  require_connected(conn);
  const mysqlpp::StoreQueryResult rows = conn.query().store("select database()");
  // database() gives NULL when no database is attached, which is reported as an error rather than
  // as an empty name.
  if (rows.num_rows() == 0 || rows[0][0].is_null()) {
    throw mysqlpp::BadQuery("the connection is attached to no database");
  }
  return std::string(rows[0][0].data(), rows[0][0].length());
}

bool connection_lost(int errnum) {
  switch (errnum) {
    // Client-side codes (CR_) and server codes (ER_) share one number space here.
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
      return true;
    default:
      return false;
  }
}

int open_input_database(mysqlpp::Connection& conn, const DbCredentials& credentials,
                        const std::string& name, const char* success, const char* error) {
  try {
    connect_to(conn, credentials, name);
  } catch (const mysqlpp::Exception& e) {
    std::cerr << error << e.what() << std::endl;
    return 1;
  }
  std::cerr << success << std::endl;
  return 0;
}

// `found` is assigned only when the lookup succeeds. A wrapper exception from the lookup is
// printed after `error` in the same way as a refusal, and gives 1.
int open_input_database(mysqlpp::Connection& conn, const DbCredentials& credentials,
                        const std::string& name, const char* success, const char* error,
                        const std::vector<std::string>& tables, TableNames& found) {
  if (open_input_database(conn, credentials, name, success, error) != 0) return 1;
  std::string refusal;
  try {
    found = TableNames(conn, tables);
    refusal = found.refusal(name);
  } catch (const mysqlpp::Exception& e) {
    refusal = e.what();
  }
  // An empty refusal means no input table is held under two spellings.
  if (refusal.empty()) return 0;
  std::cerr << error << refusal << std::endl;
  return 1;
}

// Adds only this database's fixed success and error messages to the general overload.
int open_chemical_properties_db(mysqlpp::Connection& conn, const DbCredentials& credentials,
                                const std::string& name, const std::vector<std::string>& tables,
                                TableNames& found) {
  return open_input_database(conn, credentials, name,
                             "Connection to chemical properties database succeeded.",
                             "Error opening chemical properties database. ", tables, found);
}

}  // namespace quav
