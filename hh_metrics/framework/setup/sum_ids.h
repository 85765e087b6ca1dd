// Ids of 0 in the Ombrel selection tables. In every metric table an id of 0 names the sum over its
// dimension (study areas, facilities, source types), so a selected 0 is left out of the run.
#pragma once

#include <vector>

namespace quav {

// Removes the id 0 from `ids` when it is there, with the word "<what> 0 of <table> is left out: 0
// stands for the sum over all <dimension>." on standard error: its records belong to no source
// group (the dispatch counts them in its warning), and its name does not become the sum's.
void leave_out_sum_id(std::vector<int>& ids, const char* what, const char* table,
                      const char* dimension);

}  // namespace quav
