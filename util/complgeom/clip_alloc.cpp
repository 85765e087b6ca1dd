// Message text of the clipper's allocation failures, and the failure injection used by its tests.
#include "clip_alloc.h"

#include <cstdio>

namespace geomclip {

ClipAllocationError::ClipAllocationError(const char* context) noexcept {
  std::snprintf(message_, sizeof message_, "clip malloc failure: %s", context ? context : "");
}

#ifdef GEOMCLIP_FAULT_INJECTION
namespace {
thread_local long failAt = -1;
thread_local long requested = 0;
}  // namespace

namespace testing {
void failAllocationAt(long index) {
  failAt = index;
  requested = 0;
}
long allocationsRequested() { return requested; }
}  // namespace testing

namespace detail {
void countAllocation(const char* context) {
  if (requested++ == failAt) throw ClipAllocationError(context);
}
}  // namespace detail
#endif

}  // namespace geomclip
