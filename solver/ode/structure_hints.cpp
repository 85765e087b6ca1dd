// The structure hints in force and the kept preparation of one work array.
#include "structure_hints.h"

#include <algorithm>
#include <utility>

#include "solver_profile.h"

namespace quav::ode {
namespace {

// One function-local static holds the hints for the whole process, so every reader and every scope
// sees the same pair; it starts empty.
StructureHints& hintsInForce() {
  static StructureHints hints;
  return hints;
}

}  // namespace

const StructureHints& structureHints() { return hintsInForce(); }

// The hints in force are copied before the new ones replace them, and the destructor writes that
// copy back, so nested scopes must end in reverse order.
StructureHintsScope::StructureHintsScope(StructureHints hints) : previous_(hintsInForce()) {
  hintsInForce() = hints;
}

StructureHintsScope::~StructureHintsScope() { hintsInForce() = previous_; }

bool KeptPreparation::matches(const double* wk, std::int64_t lenwk, int n, IntView ian, IntView jan) const {
  const auto& ls = LS0001;
  const auto& ss = LSS001;
  // A match needs the same work array pointer and length, order n, miter and seth, then the
  // structure equal to found_ entry by entry: n+1 column starts, then nnz = ian(n+1)-1 rows, e.g.
  // 4 + 5 = 9 entries for n = 3 with five non-zeros.
  if (!held_ || wk != wk_ || lenwk != lenwk_ || n != n_ || ls.miter != miter_ || ss.seth != seth_) return false;
  const std::int64_t nnz = ian(n + 1) - 1;
  if (static_cast<std::int64_t>(found_.size()) != n + 1 + nnz) return false;
  for (int j = 1; j <= n + 1; ++j)
    if (ian(j) != found_[j - 1]) return false;
  for (std::int64_t k = 1; k <= nnz; ++k)
    if (jan(k) != found_[n + k]) return false;
  return true;
}

void KeptPreparation::restore(double* wk, IntView iwk) const {
  auto& ss = LSS001;
  ss.ipian = positions_.ipian;
  ss.ipjan = positions_.ipjan;
  ss.ibian = positions_.ibian;
  ss.ibjan = positions_.ibjan;
  ss.nnz = positions_.nnz;
  ss.ipr = positions_.ipr;
  ss.ipc = positions_.ipc;
  ss.ipic = positions_.ipic;
  ss.iprsp = positions_.iprsp;
  ss.ipisp = positions_.ipisp;
  ss.iesp = positions_.iesp;
  ss.nzl = positions_.nzl;
  ss.nzu = positions_.nzu;
  ss.nsp = positions_.nsp;
  ss.ipa = positions_.ipa;
  ss.iba = positions_.iba;
  ss.lreq = positions_.lreq;
  ss.iys = 0;
  // The symbolic factorisation sorted each column's rows by the order; the structure just found
  // overwrote them in the order found.
  for (std::size_t k = 0; k < ordered_.size(); ++k) iwk.set(ss.ipjan + static_cast<std::int64_t>(k), ordered_[k]);
  // The values of P are zeroed as prep does before its symbolic factorisation.
  std::fill(wk + (ss.ipa - 1), wk + (ss.ipa - 1) + ss.nnz, 0.0);
  solverProfile().flopsPerFactorisation = flops_;
}

void KeptPreparation::keep(const double* wk, std::int64_t lenwk, int n, std::vector<int> found, IntView iwk) {
  const auto& ss = LSS001;
  // held_ is cleared first and set only at the end, so held() is true only once every field
  // describes the new preparation.
  held_ = false;
  ordered_.resize(static_cast<std::size_t>(ss.nnz));
  for (int k = 0; k < ss.nnz; ++k) ordered_[static_cast<std::size_t>(k)] = iwk(ss.ipjan + k);
  found_ = std::move(found);
  wk_ = wk;
  lenwk_ = lenwk;
  n_ = n;
  miter_ = LS0001.miter;
  seth_ = ss.seth;
  positions_ = ss;
  flops_ = solverProfile().flopsPerFactorisation;
  held_ = true;
}

}  // namespace quav::ode
