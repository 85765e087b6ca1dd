// Every allocation of the program counted: operator new and delete replaced.
#include "counted_allocations.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Live and highest bytes held through operator new since the last start_peak.
std::size_t g_live = 0;
std::size_t g_peak = 0;

// Each block carries its size in front of it, kept at the alignment of any type.
constexpr std::size_t kHead = alignof(std::max_align_t);

void* take(std::size_t bytes) {
  void* block = std::malloc(bytes + kHead);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = bytes;
  g_live += bytes;
  g_peak = std::max(g_peak, g_live);
  return static_cast<char*>(block) + kHead;
}

void give(void* at) noexcept {
  if (at == nullptr) return;
  void* block = static_cast<char*>(at) - kHead;
  g_live -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

namespace quav::testing {

std::size_t live_bytes() { return g_live; }

std::size_t peak_bytes() { return g_peak; }

void start_peak() { g_peak = g_live; }

}  // namespace quav::testing

void* operator new(std::size_t bytes) { return take(bytes); }
void* operator new[](std::size_t bytes) { return take(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return take(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
void operator delete(void* at) noexcept { give(at); }
void operator delete[](void* at) noexcept { give(at); }
void operator delete(void* at, std::size_t) noexcept { give(at); }
void operator delete[](void* at, std::size_t) noexcept { give(at); }

