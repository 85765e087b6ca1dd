// Text columns of the risk metrics database that the run fills from a text column of an input
// table (names of chemicals, races, home sectors, facilities, ...): each is made at least as wide
// as its input column before it is filled, so that a long name is kept whole rather than refused
// by the server and its row lost.
#pragma once

#include <mysql++/mysql++.h>

#include <vector>

#include "copied_text.h"

namespace quav {

// Widens each column of `copies` (on the database `metrics` is attached to) that is narrower than
// its input column (on the database `source` is attached to), as widen_for_copy does. Returns 0,
// or 1 after "Error widening ..." and the server's text.
int fit_copied_texts(mysqlpp::Connection& metrics, mysqlpp::Connection& source,
                     const std::vector<CopiedText>& copies);

}  // namespace quav
