// Access to ints that may share storage with the integrator's real work array: every read and write
// goes through memcpy, so the compiler never assumes that the doubles and the ints are separate objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quav::ode {

// A run of ints, 1-based like the routines that walk it. The run may be a plain int array or lie
// inside an array of doubles (two ints to a double); either way its bytes are read as ints only here.
class IntView {
 public:
  IntView() = default;
  explicit IntView(void* base) : base_(static_cast<unsigned char*>(base)) {}

  int operator()(std::int64_t k) const {
    int v;
    std::memcpy(&v, base_ + offset(k), sizeof v);
    return v;
  }
  void set(std::int64_t k, int v) const { std::memcpy(base_ + offset(k), &v, sizeof v); }

  // The view whose element 1 is element k of this one.
  IntView from(std::int64_t k) const { return IntView(base_ + offset(k)); }

  // The address of element 1, for the routines of the C interface and the host's callbacks; this
  // code itself never reads or writes through it.
  int* raw() const { return reinterpret_cast<int*>(base_); }

 private:
  static std::int64_t offset(std::int64_t k) { return (k - 1) * static_cast<std::int64_t>(sizeof(int)); }

  unsigned char* base_ = nullptr;
};

// Ints that fit in a work space of `doubles` doubles (two to a double).
constexpr int kIntsPerDouble = 2;

// The largest work space, in doubles, whose ints can all be numbered by an int; a larger space is used
// only up to this size, so a need beyond it is reported as lack of storage, never as an overflow.
constexpr std::int64_t kMaxWorkDoubles = (INT32_MAX - 64) / kIntsPerDouble;

// A length counted in 64 bits, as the int that reports it (saturated, never wrapped).
inline int clamp_int(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace quav::ode
