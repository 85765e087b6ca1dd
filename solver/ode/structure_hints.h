// What a caller of sodint may tell the integrator about its Jacobian routine, so that starting a
// problem and evaluating the Jacobian cost O(non-zeros) instead of O(n²), and so that a structure
// met before is not ordered and factored symbolically again. Neither hint changes a result: the
// structure, the order, the factors and every value are the ones the integrator finds without them.
#pragma once

#include <cstdint>
#include <vector>

#include "packed_ints.h"
#include "sodint.h"

namespace quav::ode {

// The rows at which jac may write column j: rows[start[j-1]] .. rows[start[j]-1], 1-based and
// ascending (a row may repeat). jac writes nothing anywhere else, so the integrator zeroes and reads
// only these rows and hands jac a column array that is zero everywhere, as without the hint.
struct ColumnRows {
  int n = 0;
  const std::int64_t* start = nullptr;  // n+1 offsets into rows
  const int* rows = nullptr;
};

// The order and symbolic factors that the structure preparation left in one work array, kept by
// the caller between problems that share the work array. A problem whose structure (found afresh
// through jac, as always) equals the kept one takes them over instead of ordering and factoring
// again; any other structure replaces them. The factors are valid only while nothing but the
// integrator writes to the work array.
class KeptPreparation {
 public:
  bool held() const { return held_; }
  void forget() { held_ = false; }

  // True when the work space wk of lenwk doubles holds the factors of exactly this structure
  // (column starts ian, row list jan, as prep found them) for the current options.
  bool matches(const double* wk, std::int64_t lenwk, int n, IntView ian, IntView jan) const;
  // Puts the kept structure order and the preparation's positions and counts back (LSS001), as prep
  // would leave them.
  void restore(double* wk, IntView iwk) const;
  // Keeps the preparation prep has just completed; found is the structure as found (column starts,
  // then the row list), before the factorisation sorted its rows.
  void keep(const double* wk, std::int64_t lenwk, int n, std::vector<int> found, IntView iwk);

 private:
  bool held_ = false;
  const double* wk_ = nullptr;
  std::int64_t lenwk_ = 0;
  int n_ = 0;
  int miter_ = 0;
  double seth_ = 0;
  std::vector<int> found_;    // column starts (n+1), then the row list, diagonal first
  std::vector<int> ordered_;  // the row list as the symbolic factorisation left it
  sodint_lss001 positions_{};
  double flops_ = 0;
};

struct StructureHints {
  const ColumnRows* rows = nullptr;
  KeptPreparation* kept = nullptr;
};

// The hints in force: process-wide, like the rest of the integrator's state, and empty unless a
// caller has set them for its call of sodint.
const StructureHints& structureHints();

// Sets the hints for the scope's lifetime and puts the previous ones back after it.
class StructureHintsScope {
 public:
  explicit StructureHintsScope(StructureHints hints);
  ~StructureHintsScope();
  StructureHintsScope(const StructureHintsScope&) = delete;
  StructureHintsScope& operator=(const StructureHintsScope&) = delete;

 private:
  StructureHints previous_;
};

}  // namespace quav::ode
