// The failure of a population read that the server refused (`Ages`, `AgePop`, `TotPop`,
// `pondrel_people`): the lookups raise it rather than count the sector's people as unknown, and
// the calculator that meets it reports it and ends the run.
#pragma once

#include <stdexcept>

namespace quav {

// what() is the whole message: the lookup's own text, the server's and the statement.
class PopulationReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quav
