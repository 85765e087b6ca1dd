// Ids of 0 in the Ombrel selection tables, left out of the run with a word.
#include "sum_ids.h"

#include <algorithm>
#include <iostream>

namespace quav {

void leave_out_sum_id(std::vector<int>& ids, const char* what, const char* table,
                      const char* dimension) {
  const auto zero = std::remove(ids.begin(), ids.end(), 0);
  if (zero == ids.end()) return;
  ids.erase(zero, ids.end());
  std::cerr << what << " 0 of " << table << " is left out: 0 stands for the sum over all "
            << dimension << "." << std::endl;
}

}  // namespace quav
