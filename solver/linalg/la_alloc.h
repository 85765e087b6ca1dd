// Storage requests of the linear-algebra layer: a failed request returns nullptr, never throws, so
// each caller can raise the layer's memory error and leave its object consistent.
#pragma once

#include <cstddef>

// count x size bytes, not initialised; nullptr when the product overflows or no memory is left.
void* LAAlloc(size_t count, size_t size);
// The same, every byte zero (so pointers read as absent, counts and doubles as 0). A large block
// comes as fresh zero pages that are not touched here, so the memory it costs is what its user
// writes, not what the request names.
void* LAAllocZeroed(size_t count, size_t size);
// False when count x size bytes exceed the machine's memory and swap together: a structure of that
// size could never be held, though its lazily mapped pages would be granted, so its constructor
// refuses it as lack of memory at once instead of leaving the host to be killed when it is filled.
bool LAMachineHolds(size_t count, size_t size);
void LAFree(void* block);

// A zeroed block of count T from LAAllocZeroed, released on scope exit; p is nullptr when none was had.
template <class T>
class LABlock {
 public:
  explicit LABlock(size_t count) : p(static_cast<T*>(LAAllocZeroed(count, sizeof(T)))) {}
  ~LABlock() { LAFree(p); }
  LABlock(const LABlock&) = delete;
  LABlock& operator=(const LABlock&) = delete;
  T* p;
};

// A heap copy of text (an empty text for nullptr); nullptr when no memory is left.
char* LACopyText(const char* text);
// A heap text composed printf-style; nullptr when no memory is left.
char* LAComposeText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hooks: make the request with the given 0-based number (counted from this call) fail; a
// negative number turns failures off. LAAllocationsRequested counts requests since that call.
void LAFailAllocationAt(long index);
long LAAllocationsRequested();
