// The memory of the rankings of prd and prd_lt: every allocation of this program is counted
// (counted_allocations.h, so these tests have a program of their own), and a group's rows, given
// in any order and far more than the sort's buffer holds, are ranked holding no more than that
// buffer and one ranking's sectors, however many chemical groups, genders and residency periods
// the group has.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <vector>

#include "counted_allocations.h"
#include "population_rows.h"
#include "sort_buffer_testing.h"
#include "sort_memory.h"

namespace quav {
namespace {

using cancer::DimensionKey;
using cancer::LcrRow;

constexpr std::size_t kBuffer = std::size_t{1} << 20;  // HH_METRICS_SORT_BUFFER=1M
constexpr int kSectors = 2000;

struct Figures {
  std::size_t peak = 0;       // bytes beyond those held before, the sort's buffer among those
  std::size_t rows = 0;       // added
  std::size_t rankings = 0;   // handed on
  std::size_t sectors = 0;    // ranked, over all rankings
  bool in_order = true;       // rankings by key, each by value then home sector, ranks from 1
};

// The row at `i` of a group of `periods` residency periods: rankings by chemical group, gender
// (of 3) and period, kSectors sectors each; risks with ties in plenty, and every seventh sector
// without people.
LcrRow row_at(std::size_t i, int periods) {
  const std::size_t ranking = i / kSectors;
  const int h = static_cast<int>(i % kSectors);
  const int c = static_cast<int>(ranking / (3 * periods));
  const int p = static_cast<int>(ranking % periods);
  LcrRow r;
  r.key = DimensionKey{0, -1, c, static_cast<int>(ranking / periods % 3), 0, -1};
  r.hsect = 100000 + h;
  r.risk = static_cast<float>((h * 7919 + c * 31 + p) % 1009) * 1e-6f;
  r.people = h % 7 == 0 ? -1 : 1 + h % 50;
  return r;
}

// Ranks a group of `chemicals` x 3 genders x `periods` rankings, its rows added in a scrambled
// order (a step prime to their number).
Figures rank_group(int chemicals, int periods) {
  Figures f;
  f.rows = static_cast<std::size_t>(chemicals) * 3 * periods * kSectors;
  const std::size_t before = testing::live_bytes();
  testing::start_peak();
  {
    DimensionKey last{-1, -1, -1, -1, -1, -1};
    cancer::Rankings rankings([&](const DimensionKey& key, const std::vector<RankedSector>& s) {
      f.in_order = f.in_order && last < key;
      last = key;
      ++f.rankings;
      f.sectors += s.size();
      for (std::size_t i = 0; i < s.size(); ++i) {
        f.in_order = f.in_order && s[i].rank == static_cast<int>(i) + 1 &&
                     (i == 0 || s[i - 1].value < s[i].value ||
                      (s[i - 1].value == s[i].value && s[i - 1].hsect < s[i].hsect));
      }
    });
    const std::size_t step = 1000003;
    for (std::size_t i = 0; i < f.rows; ++i) {
      const std::size_t at = i * step % f.rows;
      rankings.add(row_at(at, periods), static_cast<int>(at / kSectors % periods));
    }
    rankings.write();
  }
  f.peak = testing::peak_bytes() - before;
  return f;
}

TEST(RankingsMemory, AGroupIsRankedInTheSortsBufferAndOneRankingsSectors) {
  const struct {
    int chemicals;
    int periods;
  } cases[] = {
      {1, 1},    // 6,000 rows (288 kB), in the buffer
      {4, 5},    // 120,000 rows (5.8 MB), through the work file
      {12, 10},  // 720,000 rows (35 MB)
  };
  // One ranking's sectors, as the vector holds them while it grows, and the scratch space of
  // their stable sort.
  const std::size_t ranking = 2 * kSectors * sizeof(RankedSector) + kSectors * sizeof(RankedSector);
  for (const auto& c : cases) {
    Figures f;
    quav::testing::with_sort_buffer("1M", std::nullopt, [&] {
      run_sort_memory();  // the run's buffer, obtained before the run replaces anything
      f = rank_group(c.chemicals, c.periods);
    });
    std::cout << f.rows << " rows (" << f.rows * sizeof(LcrRow) << " bytes), " << f.rankings
              << " rankings: peak " << f.peak << " bytes\n";
    EXPECT_EQ(f.rankings, static_cast<std::size_t>(c.chemicals * 3 * c.periods));
    EXPECT_EQ(f.sectors, f.rankings * (kSectors - (kSectors + 6) / 7));  // sectors with people
    EXPECT_TRUE(f.in_order);
    // Beside the buffer the run holds anyway, the ranking and the list of runs, their readers and
    // the merge's heap, about a hundred bytes a run (a run is 2/3 of the buffer).
    const std::size_t runs = f.rows * sizeof(LcrRow) * 3 / 2 / kBuffer + 1;
    EXPECT_LE(f.peak, ranking + 160 * runs + 4096) << f.rows;
  }
}

}  // namespace
}  // namespace quav
