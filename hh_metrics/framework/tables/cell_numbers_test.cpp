// The numbered cells of a calculation stand for loops nested in the order of the dimensions.
#include "cell_numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quav {
namespace {

TEST(CellNumbers, CellsComeInTheOrderOfNestedLoopsTheLastTurningFastest) {
  std::vector<std::array<int, 3>> cells;
  for_each_cell<3>({2, 3, 2}, [&](const std::array<int, 3>& p) { cells.push_back(p); });
  // for a in 0..1, for b in 0..2, for c in 0..1, written out by hand.
  const std::vector<std::array<int, 3>> loops = {
      {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {0, 2, 0}, {0, 2, 1},
      {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 2, 0}, {1, 2, 1}};
  EXPECT_EQ(cells, loops);

  // A dimension without entries leaves no cell, as a loop over it would.
  int visited = 0;
  for_each_cell<2>({4, 0}, [&](const std::array<int, 2>&) { ++visited; });
  EXPECT_EQ(visited, 0);
}

}  // namespace
}  // namespace quav
