// Storage requests of the linear-algebra layer, with the failure injection its tests drive.
#include "la_alloc.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Unsigned, so that the count of a long-running process wraps instead of overflowing.
unsigned long requestsSinceReset = 0;
long failingRequest = -1;

// True when this request is the one a test asked to fail.
bool InjectedFailure() {
  unsigned long request = requestsSinceReset++;
  return failingRequest >= 0 && request == static_cast<unsigned long>(failingRequest);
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
  void* block = LAAlloc(count, size);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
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
