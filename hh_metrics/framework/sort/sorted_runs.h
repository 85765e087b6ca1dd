// Records of fixed size brought into an order in bounded memory: they gather in a buffer of fixed
// size; a full buffer is sorted and written to a work file as one run, and the runs are merged at
// the end, each read through its share of the buffer. Records that fit the buffer never touch the
// disk. Memory: the buffer (records and the sort's scratch space together, the run's SortMemory),
// whatever the number of records, and beside it at most 104 bytes per run (its place in the file,
// 16 bytes, and its reader and heap entry in the merge, 56, in lists that grow by doubling), and a
// record more per run when there are more runs than the buffer holds records (144 bytes a run for
// the 40-byte rows of lcr; sorted_runs_memory_test.cpp measures both); disk: the records, in a
// work file of $TMPDIR (/tmp when unset) that has no name (sort_settings.h) and is gone with the
// object.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sort_memory.h"
#include "sort_settings.h"

namespace quav {

template <typename Record, typename Less>
class SortedRuns {
  static_assert(std::is_trivially_copyable_v<Record>, "records go to disk as their bytes");
  static_assert(alignof(Record) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                "records lie in a block of bytes");

 public:
  // Sorts in the run's memory (run_sort_memory): SortingFailure when its size's setting is not a
  // size or the memory cannot be had.
  explicit SortedRuns(Less less)
      : SortedRuns(std::move(less), run_sort_memory().size(), &run_sort_memory()) {}
  // Sorts in a buffer of its own of `buffer_bytes`.
  SortedRuns(Less less, std::size_t buffer_bytes)
      : SortedRuns(std::move(less), buffer_bytes, nullptr) {}
  SortedRuns(const SortedRuns&) = delete;
  SortedRuns& operator=(const SortedRuns&) = delete;
  ~SortedRuns() {
    if (fd_ >= 0) ::close(fd_);
    if (shared_ != nullptr) shared_->set_in_use(false);
  }

  // SortingFailure when the work file cannot be made or written; the object then holds no records.
  void add(const Record& record) {
    Emptied on_failure(*this);
    if (held_ == capacity_) spill();
    ::new (records_ + held_) Record(record);
    ++held_;
    on_failure.keep();
  }

  std::size_t size() const { return written_ + held_; }

  // Calls `visit(const Record&)` for every record in order, records that compare equal in the order
  // they were added, until `visit` returns other than 0; returns that, or 0. Afterwards the object
  // holds no records, also when `visit` or the sort threw. SortingFailure when the work file cannot
  // be written or read.
  template <typename Visit>
  int for_each(Visit visit) {
    Emptied afterwards(*this);
    sort(records_, held_);
    if (runs_.empty()) {
      for (std::size_t i = 0; i < held_; ++i) {
        if (int status = visit(static_cast<const Record&>(records_[i])); status != 0) {
          return status;
        }
      }
      return 0;
    }
    if (held_ > 0) write_run();
    return merge(visit);
  }

 private:
  // Records that compare equal stay in the order they came, with an insertion sort below this.
  static constexpr std::size_t kInsertionSortBelow = 16;

  // A sorted run in the work file: its first record's place and its number of records.
  struct Run {
    std::size_t first;
    std::size_t count;
  };
  // A run being merged: the records of it read so far into its share of the buffer.
  struct Reader {
    std::size_t next;  // the next record of the run to read from the file
    std::size_t end;
    std::size_t at = 0;  // the current record in the buffer share
    std::size_t held = 0;
    Record* share = nullptr;
    std::size_t share_size = 0;
  };

  // Empties the object when the scope it guards is left, unless keep() was called: by a failure,
  // or at the end of a walk.
  class Emptied {
   public:
    explicit Emptied(SortedRuns& runs) : runs_(runs) {}
    Emptied(const Emptied&) = delete;
    Emptied& operator=(const Emptied&) = delete;
    ~Emptied() {
      if (!kept_) runs_.clear();
    }
    void keep() { kept_ = true; }

   private:
    SortedRuns& runs_;
    bool kept_ = false;
  };

  // Lays the records of a run (two thirds of `bytes`, at least two records) and the sort's scratch
  // space (half as many) out in `shared`, or in memory of the sort's own when there is none, when
  // another sort holds it, or when it is too small for three records.
  SortedRuns(Less less, std::size_t bytes, SortMemory* shared)
      : less_(std::move(less)),
        capacity_(std::max<std::size_t>(bytes / sizeof(Record) * 2 / 3, 2)),
        scratch_size_((capacity_ + 1) / 2) {
    const std::size_t needed = (capacity_ + scratch_size_) * sizeof(Record);
    if (shared != nullptr && !shared->in_use() && shared->size() >= needed) {
      shared_ = shared;
      shared_->set_in_use(true);
    } else {
      own_ = std::make_unique<SortMemory>(needed);
    }
    records_ = reinterpret_cast<Record*>(shared_ != nullptr ? shared_->data() : own_->data());
    scratch_ = records_ + capacity_;
  }

  // A stable merge sort in the scratch space (half the records): std::stable_sort would take
  // memory of its own beside the buffer.
  void sort(Record* first, std::size_t n) {
    if (n < kInsertionSortBelow) {
      insertion_sort(first, n);
      return;
    }
    const std::size_t half = (n + 1) / 2;
    sort(first, half);
    sort(first + half, n - half);
    if (!less_(first[half], first[half - 1])) return;
    std::uninitialized_copy(first, first + half, scratch_);
    // The left half from the scratch space, the right half in place; of equal records the left's
    // first. The place written never passes the right half's next record.
    std::size_t left = 0, right = half, out = 0;
    while (left < half && right < n) {
      if (less_(first[right], scratch_[left])) {
        first[out++] = first[right++];
      } else {
        first[out++] = scratch_[left++];
      }
    }
    while (left < half) first[out++] = scratch_[left++];
  }

  void insertion_sort(Record* first, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
      const Record r = first[i];
      std::size_t j = i;
      for (; j > 0 && less_(r, first[j - 1]); --j) first[j] = first[j - 1];
      first[j] = r;
    }
  }

  void spill() {
    sort(records_, held_);
    write_run();
  }

  void write_run() {
    if (fd_ < 0) fd_ = open_sort_work_file(directory_);
    write_all(records_, held_ * sizeof(Record), written_ * sizeof(Record));
    runs_.push_back({written_, held_});
    written_ += held_;
    held_ = 0;
  }

  // Moves `bytes` at `at` to or from the work file at `offset` with `io` (pread or pwrite), which
  // may move fewer bytes than asked; a move of none is `short_error`.
  template <typename Io, typename Bytes>
  void move_all(Io io, Bytes* at, std::size_t bytes, std::size_t offset, const char* what,
                int short_error) {
    while (bytes > 0) {
      const ssize_t n = io(fd_, at, bytes, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : short_error;
        throw SortingFailure(std::string(what) + " in " + directory_ + ": " +
                             std::strerror(error));
      }
      at += n;
      bytes -= static_cast<std::size_t>(n);
      offset += static_cast<std::size_t>(n);
    }
  }

  void write_all(const Record* data, std::size_t bytes, std::size_t offset) {
    move_all(::pwrite, reinterpret_cast<const char*>(data), bytes, offset,
             "cannot write the sorting work file", ENOSPC);
  }

  void refill(Reader& r) {
    const std::size_t records = std::min(r.share_size, r.end - r.next);
    move_all(::pread, reinterpret_cast<char*>(r.share), records * sizeof(Record),
             r.next * sizeof(Record), "cannot read the sorting work file", EIO);
    r.next += records;
    r.at = 0;
    r.held = records;
  }

  template <typename Visit>
  int merge(Visit& visit) {
    // The buffer is shared among the runs, a share of at least one record; only a buffer of fewer
    // records than runs (a year of more than about capacity^2 records) takes a larger one.
    std::vector<Record> larger;
    Record* shares = records_;
    if (runs_.size() > capacity_) {
      larger.resize(runs_.size());
      shares = larger.data();
    }
    const std::size_t share = std::max(capacity_, runs_.size()) / runs_.size();
    std::vector<Reader> readers;
    readers.reserve(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      Reader r;
      r.next = runs_[i].first;
      r.end = runs_[i].first + runs_[i].count;
      r.share = shares + i * share;
      r.share_size = share;
      refill(r);
      readers.push_back(r);
    }
    // A heap of run numbers by their current records; of equal records the earlier run first,
    // which keeps the order of adding.
    auto later = [this, &readers](std::size_t a, std::size_t b) {
      const Record& ra = readers[a].share[readers[a].at];
      const Record& rb = readers[b].share[readers[b].at];
      if (less_(rb, ra)) return true;
      if (less_(ra, rb)) return false;
      return a > b;
    };
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < readers.size(); ++i) heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      const std::size_t i = heap.back();
      Reader& r = readers[i];
      if (int status = visit(static_cast<const Record&>(r.share[r.at])); status != 0) {
        return status;
      }
      if (++r.at == r.held) {
        if (r.next == r.end) {
          heap.pop_back();
          continue;
        }
        refill(r);
      }
      std::push_heap(heap.begin(), heap.end(), later);
    }
    return 0;
  }

  // Keeps the memory for the next records; gives the disk back.
  void clear() {
    held_ = 0;
    runs_.clear();
    written_ = 0;
    if (fd_ >= 0) static_cast<void>(::ftruncate(fd_, 0));
  }

  Less less_;
  std::size_t capacity_;      // records of a run
  std::size_t scratch_size_;  // records of the sort's scratch space
  SortMemory* shared_ = nullptr;      // the run's memory, while this sort holds it
  std::unique_ptr<SortMemory> own_;  // or memory of its own
  Record* records_ = nullptr;
  Record* scratch_ = nullptr;
  std::string directory_ = sort_work_directory();
  std::size_t held_ = 0;  // records in the buffer
  std::vector<Run> runs_;
  std::size_t written_ = 0;  // records in the work file
  int fd_ = -1;
};

}  // namespace quav
