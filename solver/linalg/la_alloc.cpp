// Storage requests of the linear-algebra layer, with the failure injection its tests drive.
#include "la_alloc.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/sysinfo.h>
#elif defined(__unix__) || defined(__sun)
#include <unistd.h>
#endif

namespace {

// Unsigned, so that the count of a long-running process wraps instead of overflowing.
unsigned long requestsSinceReset = 0;
long failingRequest = -1;

// True when this request is the one a test asked to fail.
bool InjectedFailure() {
  unsigned long request = requestsSinceReset++;
  return failingRequest >= 0 && request == static_cast<unsigned long>(failingRequest);
}

// From this size on a zeroed block is worth having as untouched fresh pages (blocks of this size
// and more are mapped on their own, or soon will be, rather than carved out of the heap).
constexpr size_t LargeBlock = 128 * 1024;

// The machine's memory and swap in bytes, read once; SIZE_MAX where the system does not say.
size_t MachineMemory() {
#if defined(__linux__)
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return SIZE_MAX;
  const unsigned long long bytes =
      (static_cast<unsigned long long>(info.totalram) + info.totalswap) * (info.mem_unit != 0 ? info.mem_unit : 1);
  return bytes > 0 && bytes < SIZE_MAX ? static_cast<size_t>(bytes) : SIZE_MAX;
#elif defined(_SC_PHYS_PAGES)
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0 || static_cast<unsigned long>(pages) > SIZE_MAX / pageSize) return SIZE_MAX;
  return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
#else
  return SIZE_MAX;
#endif
}

}  // namespace

void LAFailAllocationAt(long index) {
  failingRequest = index;
  requestsSinceReset = 0;
}

long LAAllocationsRequested() { return static_cast<long>(requestsSinceReset); }

void* LAAlloc(size_t count, size_t size) {
  if (InjectedFailure()) return nullptr;
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  size_t bytes = count * size;
  // A request for nothing still yields a block, so nullptr always means failure.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* LAAllocZeroed(size_t count, size_t size) {
  if (InjectedFailure()) return nullptr;
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const size_t bytes = count * size;
  // A large block comes from calloc, which maps it as fresh zero pages and leaves them untouched; a
  // small one is cleared here, since the allocator's fast path for small blocks serves malloc only.
  if (bytes >= LargeBlock) return std::calloc(bytes, 1);
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

bool LAMachineHolds(size_t count, size_t size) {
  static const size_t machine = MachineMemory();
  return size == 0 || count <= machine / size;
}

void LAFree(void* block) { std::free(block); }

char* LACopyText(const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(LAAlloc(length + 1, 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

char* LAComposeText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  char* text = nullptr;
  if (length >= 0) {
    text = static_cast<char*>(LAAlloc(static_cast<size_t>(length) + 1, 1));
    if (text != nullptr) std::vsnprintf(text, static_cast<size_t>(length) + 1, format, again);
  }
  va_end(again);
  return text;
}
