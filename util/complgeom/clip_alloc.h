// The clipper's single rule for storage that cannot be obtained: a ClipAllocationError naming what was being built.
#pragma once

#include <new>

namespace geomclip {

// Raised instead of ending the process, so that a host can turn it into its own out-of-memory error.
class ClipAllocationError : public std::bad_alloc {
 public:
  explicit ClipAllocationError(const char* context) noexcept;
  const char* what() const noexcept override { return message_; }

 private:
  // A fixed buffer: building the message must not itself need the heap that just ran out.
  char message_[128];
};

#ifdef GEOMCLIP_FAULT_INJECTION
namespace testing {
// Makes the allocation with the given 0-based index (counted from this call) fail; a negative index
// turns failures off. Per thread, so tests stay independent.
void failAllocationAt(long index);
// Allocations requested since the last failAllocationAt.
long allocationsRequested();
}  // namespace testing
namespace detail {
void countAllocation(const char* context);
}
#endif

// Runs one storage request; any std::bad_alloc it raises becomes a ClipAllocationError with the context.
// Callers make no request for zero elements, which by the clipper's rule is no allocation at all.
template <class Request>
decltype(auto) allocating(const char* context, Request&& request) {
#ifdef GEOMCLIP_FAULT_INJECTION
  detail::countAllocation(context);
#endif
  try {
    return request();
  } catch (const ClipAllocationError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw ClipAllocationError(context);
  }
}

}  // namespace geomclip
