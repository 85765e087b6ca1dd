// The screening analysis of ecological risk: the run from the command line to "Done.".
#pragma once

#include <string>
#include <vector>

#include "db_object.h"

namespace verdance {

// Runs `statement` on `db` and fills `list` with the text of the named field of every row, in
// row order. Returns the number of rows, or -1 after its message when the query failed. With
// `integers`, every text must be an integer and is kept in decimal (identifiers that go into
// statements unquoted); a NULL in any list is an error.
int GetList(const std::string& statement, CDBObject& db, std::vector<std::string>& list,
            const std::string& field, bool integers = false);

// The program: arguments in, exit status out.
int ERMain(int argc, const char* const* argv);

}  // namespace verdance
