// What the calculators read off a connection: the database it is attached to, for statements that
// reach across to another database of the same server or for a second connection alike, and a
// count.
#pragma once

#include <mysql++/mysql++.h>

#include <string>

#include "db_connect.h"

namespace quav {

// The name of the database the connection is attached to (attached_database, db_connect.h) as a
// back-quoted identifier.
std::string quoted_attached_database(mysqlpp::Connection& conn);

// For a message that names the database: `before` followed by the attached database's name, or
// nothing when it cannot be read (the message is then given without the name).
std::string naming_attached_database(mysqlpp::Connection& conn, const std::string& before);

// Runs a statement that returns one number (a count); the wrapper's exception or FieldError on
// failure.
long long count_of(mysqlpp::Connection& conn, const std::string& statement);

}  // namespace quav
