// The sort of records in bounded memory: its order, its work file and the setting of its buffer.
#include "sorted_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_runner.h"

namespace quav {
namespace {

using quav::testing::ScopedEnv;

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

TEST(SortedRuns, AWorkFileThatCannotBeMadeIsASortingFailureNamingTheDirectoryAndTheReason) {
  ScopedEnv tmpdir("TMPDIR", "/nonexistent/quav-sort-test");
  SortedRuns<Entry, ByKey> runs(ByKey{}, 4 * sizeof(Entry));  // two records a run
  runs.add({1, 0});
  runs.add({2, 1});
  try {
    runs.add({3, 2});
    ADD_FAILURE() << "no failure";
  } catch (const SortingFailure& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot make a sorting work file in /nonexistent/quav-sort-test: No such file or "
              "directory");
  }
  // The records before the failure are gone with it.
  EXPECT_EQ(runs.size(), 0u);
}

// Walks `runs` with a visitor that throws at the record of key 3; whether the walk threw.
bool walk_throws(SortedRuns<Entry, ByKey>& runs) {
  try {
    runs.for_each([](const Entry& e) -> int {
      if (e.key == 3) throw std::runtime_error("visitor fails");
      return 0;
    });
  } catch (const std::runtime_error&) {
    return true;
  }
  return false;
}

// After a visitor threw, the next walk sees only what was added since (it once saw an old record).
TEST(SortedRuns, AWalkWhoseVisitorThrewLeavesNoRecords) {
  for (std::size_t buffer : {std::size_t{4096}, 3 * sizeof(Entry)}) {
    SortedRuns<Entry, ByKey> runs(ByKey{}, buffer);
    for (int i = 20; i > 0; --i) runs.add({i, 20 - i});
    EXPECT_TRUE(walk_throws(runs));
    EXPECT_EQ(runs.size(), 0u);
    runs.add({99, 0});
    const std::vector<Entry> out = visited(runs);
    EXPECT_TRUE(out.size() == 1 && out[0].key == 99) << out.size() << " records, buffer " << buffer;
  }
}

TEST(SortedRuns, TheWorkFileHasNoNameInItsDirectory) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quav-sort-dir-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    ScopedEnv tmpdir("TMPDIR", dir.string());
    SortedRuns<Entry, ByKey> runs(ByKey{}, 3 * sizeof(Entry));
    const std::vector<Entry> in = entries(50, 7, 3);
    for (const Entry& e : in) runs.add(e);
    EXPECT_TRUE(std::filesystem::is_empty(dir));  // written, but under no name
    expect_stably_sorted(in, visited(runs));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove(dir);
}

TEST(SortedRuns, TheWorkFileIsMadeWithoutAName) {
  // Where the file system offers a file that has no name, the sort's work file never has one, so
  // that a run killed at any moment leaves nothing in the directory.
  const std::string dir = std::filesystem::temp_directory_path().string();
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << dir << " offers no file without a name";
  ::close(probe);
  const int fd = open_sort_work_file(dir);
  char target[4096] = {};
  const ssize_t n =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
  ::close(fd);
  ASSERT_GT(n, 0);
  // The system names such a file by its inode ("/tmp/#1234 (deleted)"), a named one by its name.
  EXPECT_EQ(std::string(target).find("quav-sort"), std::string::npos) << target;
}

// The sort buffer's size under a setting of HH_METRICS_SORT_BUFFER, or the refusal's text.
std::string buffer_under(const std::optional<std::string>& setting) {
  ScopedEnv env(kSortBufferVariable, setting);
  try {
    return std::to_string(sort_buffer_bytes());
  } catch (const SortingFailure& e) {
    return e.what();
  }
}

TEST(SortBuffer, SetByHhMetricsSortBufferInBytesOrWithAUnit) {
  const struct {
    std::optional<std::string> setting;
    std::size_t bytes;
  } accepted[] = {
      {std::nullopt, std::size_t{8} << 20},  // the default, 8 MiB
      {"", std::size_t{8} << 20},
      {"300", 300},
      {"1", 1},
      {"64K", 64 * 1024},
      {"64k", 64 * 1024},
      {"512M", std::size_t{512} << 20},
      {"2G", std::size_t{2} << 30},
  };
  for (const auto& c : accepted) {
    EXPECT_EQ(buffer_under(c.setting), std::to_string(c.bytes)) << c.setting.value_or("unset");
  }
  // None, text, a sign, a blank, a fraction, a unit of two letters or an unknown one, and more
  // bytes than a size holds.
  for (const char* setting : {"0", "abc", "-5", " 300", "1.5M", "12KB", "64T",
                              "99999999999999999999", "99999999999G"}) {
    EXPECT_EQ(buffer_under(setting),
              "HH_METRICS_SORT_BUFFER=" + std::string(setting) +
                  " is not a size of the sort buffer: give a whole number of bytes from 1, or of "
                  "kibibytes, mebibytes or gibibytes with K, M or G after it (for example 64M)");
  }
}

}  // namespace
}  // namespace quav
