// The memory of the sort through which lcr, lcr_lt and sci bring a year's rows into order, and the
// rankings and the hazard-bin counts a group's: one block of the buffer's size, obtained before
// the risk metrics database is replaced (so that a buffer the machine cannot give refuses the run
// then, not after its first metrics) and kept for the run. The sorts run one after the other, each
// in the whole block.
#pragma once

#include <cstddef>
#include <memory>

namespace quav {

class SortMemory {
 public:
  // Obtains `bytes` bytes; SortingFailure naming the size and HH_METRICS_SORT_BUFFER when the
  // system cannot give them.
  explicit SortMemory(std::size_t bytes);

  std::byte* data() { return block_.get(); }
  std::size_t size() const { return size_; }

  // Whether a sort holds the block now; a second sort at the same time takes memory of its own.
  bool in_use() const { return in_use_; }
  void set_in_use(bool in_use) { in_use_ = in_use; }

 private:
  std::unique_ptr<std::byte[]> block_;
  std::size_t size_;
  bool in_use_ = false;
};

// The block of the run: obtained at the first call, of sort_buffer_bytes() bytes, and kept until
// the process ends. SortingFailure when the buffer's setting is not a size or the memory cannot
// be had.
SortMemory& run_sort_memory();

// Gives the run's block back, while no sort holds it, so that the next call obtains one of the size
// the setting names then: for tests that run a study through buffers of several sizes in one
// process.
void release_run_sort_memory();

}  // namespace quav
