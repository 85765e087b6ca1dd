// Dropping a database that a run replaces, for the programs that make their output databases anew.
#pragma once

#include <string>

namespace mysqlpp { class Connection; }

namespace quav {

// Drops the database `name` when it exists. A database whose directory on the server's host holds
// a file the server did not make (an export written there by name, say) loses its tables, and
// then the server cannot remove the directory: the database stays, empty, as a new one would be
// made (its character set the server's default), and the run goes on in it after a warning on
// standard error that names it as the `what` (e.g. "risk metrics database") `name`, so that no run
// fails on it until someone removes the file on the server's host. Returns whether that happened
// (the caller then makes no database); raises the wrapper's exception for any other failure, or
// when tables are left.
bool dropped_but_for_its_directory(mysqlpp::Connection& conn, const std::string& name,
                                   const std::string& what);

}  // namespace quav
