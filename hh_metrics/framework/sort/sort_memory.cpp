// The memory of the run's sorts.
#include "sort_memory.h"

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

SortMemory& run_sort_memory() {
  static SortMemory memory(sort_buffer_bytes());
  return memory;
}

}  // namespace quav
