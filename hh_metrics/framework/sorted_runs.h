// Records of fixed size brought into an order in bounded memory: they gather in a buffer of fixed
// size; a full buffer is sorted and written to a work file as one run, and the runs are merged at
// the end, each read through its share of the buffer. Records that fit the buffer never touch the
// disk. Memory: the buffer, whatever the number of records; disk: the records, in a work file of
// $TMPDIR (/tmp when unset) that has no name from the moment it is made and is gone with the object.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quav {

// The work file of a sort could not be made, written or read; what() says which, and why.
class SortingFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename Record, typename Less>
class SortedRuns {
  static_assert(std::is_trivially_copyable_v<Record>, "records go to disk as their bytes");

 public:
  static constexpr std::size_t kDefaultBufferBytes = std::size_t{8} << 20;

  explicit SortedRuns(Less less, std::size_t buffer_bytes = kDefaultBufferBytes)
      : less_(std::move(less)),
        capacity_(std::max<std::size_t>(buffer_bytes / sizeof(Record), 2)) {}
  SortedRuns(const SortedRuns&) = delete;
  SortedRuns& operator=(const SortedRuns&) = delete;
  ~SortedRuns() {
    if (fd_ >= 0) ::close(fd_);
  }

  // SortingFailure when the work file cannot be made or written.
  void add(const Record& record) {
    if (buffer_.size() == capacity_) spill();
    if (buffer_.capacity() < capacity_) buffer_.reserve(capacity_);
    buffer_.push_back(record);
  }

  std::size_t size() const { return written_ + buffer_.size(); }

  // Calls `visit(const Record&)` for every record in order, records that compare equal in the order
  // they were added, until `visit` returns other than 0; returns that, or 0. Afterwards the object
  // holds no records. SortingFailure when the work file cannot be read.
  template <typename Visit>
  int for_each(Visit visit) {
    std::stable_sort(buffer_.begin(), buffer_.end(), less_);
    if (runs_.empty()) {
      int status = 0;
      for (const Record& r : buffer_) {
        if ((status = visit(r)) != 0) break;
      }
      clear();
      return status;
    }
    if (!buffer_.empty()) spill_sorted();
    const int status = merge(visit);
    clear();
    return status;
  }

 private:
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

  void spill() {
    std::stable_sort(buffer_.begin(), buffer_.end(), less_);
    spill_sorted();
  }

  void spill_sorted() {
    if (fd_ < 0) open_work_file();
    write_all(buffer_.data(), buffer_.size() * sizeof(Record), written_ * sizeof(Record));
    runs_.push_back({written_, buffer_.size()});
    written_ += buffer_.size();
    buffer_.clear();
  }

  void open_work_file() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/quav-sort.XXXXXX";
    fd_ = ::mkstemp(path.data());
    if (fd_ < 0) {
      const int error = errno;
      fail("cannot make a sorting work file in " + path.substr(0, path.rfind('/')), error);
    }
    ::unlink(path.c_str());
  }

  // Moves `bytes` at `at` to or from the work file at `offset` with `io` (pread or pwrite), which
  // may move fewer bytes than asked; a move of none is `short_error`.
  template <typename Io, typename Bytes>
  void move_all(Io io, Bytes* at, std::size_t bytes, std::size_t offset, const char* what,
                int short_error) {
    while (bytes > 0) {
      const ssize_t n = io(fd_, at, bytes, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(what, n < 0 ? errno : short_error);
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
    // The buffer is shared among the runs; a run's share is at least one record.
    buffer_.resize(std::max(capacity_, runs_.size()));
    const std::size_t share = buffer_.size() / runs_.size();
    std::vector<Reader> readers;
    readers.reserve(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      Reader r;
      r.next = runs_[i].first;
      r.end = runs_[i].first + runs_[i].count;
      r.share = buffer_.data() + i * share;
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

  // Keeps the buffer's memory for the next records; gives the disk back.
  void clear() {
    buffer_.clear();
    runs_.clear();
    written_ = 0;
    if (fd_ >= 0) static_cast<void>(::ftruncate(fd_, 0));
  }

  [[noreturn]] static void fail(const std::string& what, int error) {
    throw SortingFailure(what + ": " + std::strerror(error));
  }

  Less less_;
  std::size_t capacity_;
  std::vector<Record> buffer_;
  std::vector<Run> runs_;
  std::size_t written_ = 0;  // records in the work file
  int fd_ = -1;
};

}  // namespace quav
