// Database names compared the way the server compares them, for the programs that drop and create
// databases by name.
#pragma once

#include <string>
#include <vector>

namespace mysqlpp { class Connection; }

namespace quav {

// Each name as the server folds database names under lower_case_table_names: every letter of
// Unicode, not only ASCII ones ("CHEMÄ" is the database "chemä"), so the folding is left to the
// server. A name the server cannot hold folds to "?" or to an empty text, and may then match another
// such name, which only refuses more. Raises the wrapper's exception on a failed query.
std::vector<std::string> server_folded(mysqlpp::Connection& conn,
                                       const std::vector<std::string>& names);

// True for a folded name of one of the server's own schemas, which no run may replace: the server
// may not restart without them.
bool is_system_schema(const std::string& folded);

}  // namespace quav
