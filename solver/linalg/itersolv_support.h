// What the iterative solvers (and the preconditioners and estimates they call) share: the locks and
// work vectors of one solve, the first residual, the preconditioning step and the breakdown test.
// Internal to the layer; nothing here is exported.
#pragma once

#include <optional>

#include "itersolv.h"

namespace itersolv_support {

// The locks a solve (or a preconditioner) holds on its operands from its start to its return, so
// that a temporary passed in survives every use inside and is freed only when the call returns.
class SolveLocks {
 public:
  SolveLocks(QMatrix* A, Vector* x, Vector* b) : A_(A), x_(x), b_(b) {
    Q_Lock(A_);
    V_Lock(x_);
    V_Lock(b_);
  }
  ~SolveLocks() {
    Q_Unlock(A_);
    V_Unlock(x_);
    V_Unlock(b_);
  }
  SolveLocks(const SolveLocks&) = delete;
  SolveLocks& operator=(const SolveLocks&) = delete;

 private:
  QMatrix* A_;
  Vector* x_;
  Vector* b_;
};

// A normal vector of dim components owned by one solve. Converts to Vector*, so that formulas read
// as they do with the operators.
class WorkVector {
 public:
  WorkVector(const char* name, LAIndex dim) { V_Constr(&v_, name, dim, LANormal, true); }
  ~WorkVector() { V_Destr(&v_); }
  WorkVector(const WorkVector&) = delete;
  WorkVector& operator=(const WorkVector&) = delete;
  operator Vector*() { return &v_; }

 private:
  Vector v_;
};

// A work vector that only some configurations need (z only with a preconditioner or a kernel).
class OptionalWorkVector {
 public:
  OptionalWorkVector(const char* name, LAIndex dim, bool needed) {
    if (needed) v_.emplace(name, dim);
  }
  operator Vector*() { return v_ ? static_cast<Vector*>(*v_) : nullptr; }

 private:
  std::optional<WorkVector> v_;
};

// A view held for the length of a solve (A^T for the shadow vectors); released on return.
class HeldView {
 public:
  explicit HeldView(QMatrix* view) : q_(view) { Q_Lock(q_); }
  ~HeldView() { Q_Unlock(q_); }
  HeldView(const HeldView&) = delete;
  HeldView& operator=(const HeldView&) = delete;
  operator QMatrix*() { return q_; }

 private:
  QMatrix* q_;
};

// A scalar that counts as zero (below 10 x tiny, as a zero multiplier): a divisor that has vanished.
inline bool Vanishes(double s) { return LAIsZero(s); }

// Below this mean magnitude a starting vector counts as zero, and the first residual is b itself.
bool NonZero(Vector* x, LAIndex n);

// What a solve knows once it has started: the norm of b, whether A's iterates are kept free of a
// kernel, and (in r) the first residual.
struct SolveStart {
  double bNorm;
  bool kernel;
};

// bNorm = ||b||; a non-zero x is first freed of A's kernel component, then r := b - A·x (r := b for
// a zero x).
SolveStart StartSolve(QMatrix* A, Vector* x, Vector* b, Vector* r);

// z := M^-1·c through precondProc (z := c without one), then z freed of A's kernel component when
// kernel is set. Without a preconditioner and a kernel nothing is copied and c itself is returned;
// otherwise z is. z and c are distinct.
Vector* Precondition(QMatrix* A, PrecondProcType precondProc, double omega, bool kernel, Vector* z, Vector* c);

// Raises the breakdown error for a vanished scalar, naming the method and the scalar(s).
void Breakdown(const char* method, const char* scalar1, const char* scalar2 = nullptr);

}  // namespace itersolv_support
