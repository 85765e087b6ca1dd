// The memory of the run's sorts.
#include "sort_memory.h"

#include <memory>
#include <new>
#include <string>

#include "sort_settings.h"

namespace quav {

SortMemory::SortMemory(std::size_t bytes) : size_(bytes) {
  try {
    block_.reset(new (std::nothrow) std::byte[bytes]);
  } catch (const std::bad_alloc&) {
    // A length the allocation cannot even be asked for.
  }
  if (!block_) {
    throw SortingFailure("cannot hold a sort buffer of " + std::to_string(bytes) +
                         " bytes in memory (" + kSortBufferVariable + ")");
  }
}

namespace {

std::unique_ptr<SortMemory>& run_block() {
  static std::unique_ptr<SortMemory> block;
  return block;
}

}  // namespace

SortMemory& run_sort_memory() {
  std::unique_ptr<SortMemory>& block = run_block();
  if (!block) block = std::make_unique<SortMemory>(sort_buffer_bytes());
  return *block;
}

void release_run_sort_memory() { run_block().reset(); }

}  // namespace quav
