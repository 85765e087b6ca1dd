// The cells of a calculation: every combination of one position in each of its dimensions (source
// groups, source types, chemical entries, genders, races, residency periods, ...), taken by number
// in the order of loops nested in the order the dimensions are given, the last turning fastest.
// One loop over the numbers stands for as many nested loops as there are dimensions.
#pragma once

#include <array>
#include <cstddef>

namespace quav {

// Calls `visit` with the positions of every cell, in order; none when a dimension is empty.
template <std::size_t N, class Visit>
void for_each_cell(const std::array<std::size_t, N>& sizes, Visit visit) {
  std::size_t count = 1;
  for (std::size_t size : sizes) count *= size;
  std::array<int, N> positions{};
  for (std::size_t number = 0; number < count; ++number) {
    std::size_t rest = number;
    for (std::size_t d = N; d-- > 0;) {
      positions[d] = static_cast<int>(rest % sizes[d]);
      rest /= sizes[d];
    }
    visit(positions);
  }
}

}  // namespace quav
