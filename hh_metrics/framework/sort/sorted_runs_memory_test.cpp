// The memory a sort takes: every allocation of this program is counted (counted_allocations.h,
// so these tests have a program of their own), and a sort of many records, most of them through
// the work file, may hold no more than its buffer beside the little that tracks its runs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <random>
#include <tuple>

#include "counted_allocations.h"
#include "sorted_runs.h"

namespace quav {
namespace {

// A record as large as the lifetime metrics' (40 bytes): a home sector, positions and five values.
struct Row {
  std::uint32_t hsect;
  std::int32_t group, source, chemical;
  std::int16_t gender, race;
  std::array<float, 5> values;
};
static_assert(sizeof(Row) == 40);

struct ByKey {
  bool operator()(const Row& a, const Row& b) const {
    return std::tie(a.group, a.hsect, a.chemical) < std::tie(b.group, b.hsect, b.chemical);
  }
};

// The highest bytes held while `count` records are sorted through a buffer of `buffer` bytes,
// beyond those held before.
std::size_t peak_of_sort(std::size_t buffer, std::size_t count) {
  std::mt19937 random(11);
  const std::size_t before = testing::live_bytes();
  testing::start_peak();
  {
    SortedRuns<Row, ByKey> runs(ByKey{}, buffer);
    for (std::size_t i = 0; i < count; ++i) {
      Row r{};
      r.group = static_cast<std::int32_t>(random() % 50);
      r.hsect = static_cast<std::uint32_t>(random() % 20000);
      r.chemical = static_cast<std::int32_t>(random() % 8);
      runs.add(r);
    }
    Row last{};
    std::size_t seen = 0;
    bool ordered = true;
    EXPECT_EQ(runs.for_each([&](const Row& r) {
      ordered = ordered && (seen == 0 || !ByKey{}(r, last));
      last = r;
      ++seen;
      return 0;
    }),
              0);
    EXPECT_EQ(seen, count);
    EXPECT_TRUE(ordered);
  }
  return testing::peak_bytes() - before;
}

TEST(SortedRunsMemory, ASortHoldsNoMoreThanItsBuffer) {
  const struct {
    std::size_t buffer;
    std::size_t count;
  } cases[] = {
      {kDefaultSortBufferBytes, 1000000},  // 40 MB of records, 8 runs
      {kDefaultSortBufferBytes, 100000},   // in memory
      {std::size_t{64} << 10, 200000},     // 184 runs
      {std::size_t{64} << 10, 140712},     // 129 runs, just past the lists' doubling to 128
      {1000, 4112},  // 257 runs of 16 records: more runs than the buffer holds records
  };
  for (const auto& c : cases) {
    const std::size_t peak = peak_of_sort(c.buffer, c.count);
    // A run is 2/3 of the buffer's records.
    const std::size_t capacity = c.buffer / sizeof(Row) * 2 / 3;
    const std::size_t runs = (c.count + capacity - 1) / capacity;
    std::cout << c.count << " records, buffer of " << c.buffer << " bytes, " << runs
              << " runs: peak " << peak << " bytes\n";
    // Beside the buffer, per run: its place in the file (16 bytes) in a list that doubles as it
    // grows, up to 32; its reader in the merge, 48; its heap entry, 8, up to 24 while the heap's
    // last doubling holds the old and the new list. And a record of its own when the buffer holds
    // fewer records than there are runs. The rest (the work file's directory) is below 1 KiB.
    const std::size_t per_run = 32 + 48 + 24 + (runs > capacity ? sizeof(Row) : 0);
    EXPECT_LE(peak, c.buffer + per_run * runs + 1024) << c.count;
  }
}

}  // namespace
}  // namespace quav
