#include "sorted_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace quav {
namespace {

struct Entry {
  int key;
  int added;  // the order of adding, to see that equal keys keep it
};

struct ByKey {
  bool operator()(const Entry& a, const Entry& b) const { return a.key < b.key; }
};

std::vector<Entry> visited(SortedRuns<Entry, ByKey>& runs) {
  std::vector<Entry> out;
  EXPECT_EQ(runs.for_each([&](const Entry& e) {
    out.push_back(e);
    return 0;
  }),
            0);
  return out;
}

std::vector<Entry> entries(int count, int keys, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Entry> in;
  for (int i = 0; i < count; ++i) in.push_back({static_cast<int>(random() % keys), i});
  return in;
}

// Whether `out` is `in` ordered by key, equal keys in the order of adding: the standard library's
// stable sort of the same entries.
void expect_stably_sorted(std::vector<Entry> in, const std::vector<Entry>& out) {
  std::stable_sort(in.begin(), in.end(), ByKey{});
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out[i].key, in[i].key) << i;
    ASSERT_EQ(out[i].added, in[i].added) << i;
  }
}

TEST(SortedRuns, OrdersRecordsStablyWhetherTheyFitTheBufferOrGoToDiskInRuns) {
  struct Case {
    int count;
    int keys;
    std::size_t buffer_bytes;
  };
  // In memory; many runs of 4 records; runs of 3 with a short last one; more runs than the buffer
  // holds records (7 runs of 2, merged through a share of one record each); none.
  for (const Case& c : {Case{100, 10, 4096}, Case{1000, 50, 4 * sizeof(Entry)},
                        Case{1000, 1000, 3 * sizeof(Entry)}, Case{13, 3, 2 * sizeof(Entry)},
                        Case{0, 1, 64}}) {
    SortedRuns<Entry, ByKey> runs(ByKey{}, c.buffer_bytes);
    const std::vector<Entry> in = entries(c.count, c.keys, static_cast<unsigned>(c.count));
    for (const Entry& e : in) runs.add(e);
    EXPECT_EQ(runs.size(), in.size());
    expect_stably_sorted(in, visited(runs));
    // Emptied and ready for the next year's records.
    EXPECT_EQ(runs.size(), 0u);
    const std::vector<Entry> next = entries(c.count / 2, c.keys, 7);
    for (const Entry& e : next) runs.add(e);
    expect_stably_sorted(next, visited(runs));
  }
}

TEST(SortedRuns, StopsAtTheFirstStatusOtherThanZero) {
  for (std::size_t buffer : {std::size_t{4096}, 4 * sizeof(Entry)}) {
    SortedRuns<Entry, ByKey> runs(ByKey{}, buffer);
    for (int i = 20; i > 0; --i) runs.add({i, 20 - i});
    int seen = 0;
    EXPECT_EQ(runs.for_each([&](const Entry& e) { return ++seen == 5 ? e.key : 0; }), 5);
    EXPECT_EQ(seen, 5);
  }
}

TEST(SortedRuns, AWorkFileThatCannotBeMadeIsASortingFailure) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", "/nonexistent/quav-sort-test", 1);
  SortedRuns<Entry, ByKey> runs(ByKey{}, 2 * sizeof(Entry));
  runs.add({1, 0});
  runs.add({2, 1});
  try {
    runs.add({3, 2});
    ADD_FAILURE() << "no failure";
  } catch (const SortingFailure& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/quav-sort-test"), std::string::npos)
        << e.what();
  }
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace quav
