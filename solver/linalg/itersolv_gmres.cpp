// GMRES restarted after GMRESSteps steps: an orthonormal Krylov basis by modified Gram-Schmidt, the
// least-squares problem kept triangular by Givens rotations, the update made at each restart.
#include <cstdio>

#include "errhandl.h"
#include "itersolv.h"
#include "itersolv_support.h"
#include "la_alloc.h"

int GMRESSteps = 10;

void SetGMRESRestart(int steps) { GMRESSteps = steps; }

namespace {

using itersolv_support::OptionalWorkVector;
using itersolv_support::Precondition;
using itersolv_support::SolveLocks;
using itersolv_support::SolveStart;
using itersolv_support::StartSolve;
using itersolv_support::Vanishes;

const char* const ProcName = "GMRESIter";

// Everything one restart cycle needs: the Hessenberg matrix h(i, j) (i = 1..m+1, j = 1..m), the
// right-hand side g and the rotations c, s of the least-squares problem, its solution y, and the
// basis vectors v[1..m+1]. All or nothing: ok() is false when any part could not be had. With the
// restart length m (10 by default) it holds (m+2)^2 + 5·(m+2) doubles and m+1 vectors of A's
// dimension, made once per solve.
class Workspace {
 public:
  Workspace(int m, LAIndex n) : m_(static_cast<size_t>(m)) {
    size_t places = m_ + 2;
    h_ = Doubles(places * places);
    g_ = Doubles(places);
    c_ = Doubles(places);
    s_ = Doubles(places);
    y_ = Doubles(places);
    if (h_ == nullptr || g_ == nullptr || c_ == nullptr || s_ == nullptr || y_ == nullptr) return;
    basis_ = static_cast<Vector*>(LAAllocZeroed(m_ + 2, sizeof(Vector)));
    if (basis_ == nullptr) return;
    for (size_t i = 1; i <= m_ + 1; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "v[%d]", static_cast<int>(i % 1000));
      V_Constr(&basis_[i], name, n, LANormal, true);
      constructed_ = i;
    }
  }
  ~Workspace() {
    for (size_t i = 1; i <= constructed_; ++i) V_Destr(&basis_[i]);
    LAFree(basis_);
    for (double* block : {h_, g_, c_, s_, y_}) LAFree(block);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  bool ok() const {
    return h_ != nullptr && g_ != nullptr && c_ != nullptr && s_ != nullptr && y_ != nullptr &&
           basis_ != nullptr && LAResult() == LANoError;
  }
  double& h(int i, int j) { return h_[static_cast<size_t>(j) * (m_ + 2) + static_cast<size_t>(i)]; }
  double& g(int i) { return g_[i]; }
  double& c(int i) { return c_[i]; }
  double& s(int i) { return s_[i]; }
  double& y(int i) { return y_[i]; }
  Vector* v(int i) { return &basis_[i]; }

 private:
  static double* Doubles(size_t count) { return static_cast<double*>(LAAllocZeroed(count, sizeof(double))); }
  size_t m_;
  double* h_ = nullptr;
  double* g_ = nullptr;
  double* c_ = nullptr;
  double* s_ = nullptr;
  double* y_ = nullptr;
  Vector* basis_ = nullptr;
  size_t constructed_ = 0;
};

// Applies the rotations 1..j-1 to column j of h, then makes the rotation j that clears h(j+1, j)
// and applies it to g.
void Rotate(Workspace& w, int j) {
  for (int i = 1; i < j; ++i) {
    double upper = w.c(i) * w.h(i, j) + w.s(i) * w.h(i + 1, j);
    w.h(i + 1, j) = -w.s(i) * w.h(i, j) + w.c(i) * w.h(i + 1, j);
    w.h(i, j) = upper;
  }
  double rho = std::hypot(w.h(j, j), w.h(j + 1, j));
  w.c(j) = w.h(j, j) / rho;
  w.s(j) = w.h(j + 1, j) / rho;
  w.h(j, j) = rho;
  w.h(j + 1, j) = 0.0;
  w.g(j + 1) = -w.s(j) * w.g(j);
  w.g(j) = w.c(j) * w.g(j);
}

// x += sum of y_i·v_i, y the solution of the j x j triangular system h·y = g.
void Update(Workspace& w, Vector* x, int j) {
  for (int i = j; i >= 1; --i) {
    double sum = w.g(i);
    for (int k = i + 1; k <= j; ++k) sum -= w.h(i, k) * w.y(k);
    w.y(i) = sum / w.h(i, i);
  }
  for (int i = 1; i <= j; ++i) AddAsgn_VV(x, Mul_SV(w.y(i), w.v(i)));
}

}  // namespace

Vector* GMRESIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  if (LAResult() != LANoError) return x;
  int m = GMRESSteps;
  if (m < 1) {
    // A cycle of no steps would restart for ever.
    LAError(LAIndexOutOfRange, ProcName, "GMRESSteps", nullptr, nullptr);
    return x;
  }
  LAIndex n = Q_GetDim(A);
  bool kernel = Q_KerDefined(A);
  bool preconditioned = precondProc != nullptr;
  Workspace w(m, n);
  OptionalWorkVector scratch("w", n, preconditioned);
  if (!w.ok()) {
    LAError(LAOutOfMemory, ProcName, nullptr, nullptr, nullptr);
    return x;
  }
  SolveStart start = StartSolve(A, x, b, w.v(1));
  int count = 0;
  while (!RTCResult(count, l2Norm_V(w.v(1)), start.bNorm, GMRESIterId) && count < maxIter) {
    if (preconditioned) {
      Asgn_VV(scratch, w.v(1));
      Precondition(A, precondProc, omega, kernel, w.v(1), scratch);
    } else if (kernel) {
      OrthoRightKer_VQ(w.v(1), A);
    }
    w.g(1) = l2Norm_V(w.v(1));
    if (Vanishes(w.g(1))) break;  // what is left of the residual lies in the kernel
    MulAsgn_VS(w.v(1), 1.0 / w.g(1));
    int j = 0;
    if (preconditioned || !RTCResult(count, std::fabs(w.g(1)), start.bNorm, GMRESIterId)) {
      while (j < m && count < maxIter) {
        ++j;
        ++count;
        Vector* next = w.v(j + 1);
        if (preconditioned) {
          Asgn_VV(scratch, Mul_QV(A, w.v(j)));
          Precondition(A, precondProc, omega, kernel, next, scratch);
        } else {
          Asgn_VV(next, Mul_QV(A, w.v(j)));
          if (kernel) OrthoRightKer_VQ(next, A);
        }
        for (int i = 1; i <= j; ++i) {
          w.h(i, j) = Mul_VV(next, w.v(i));
          SubAsgn_VV(next, Mul_SV(w.h(i, j), w.v(i)));
        }
        w.h(j + 1, j) = l2Norm_V(next);
        // A vanishing norm: the Krylov space is invariant and this cycle's solution exact.
        bool invariant = Vanishes(w.h(j + 1, j));
        if (!invariant) MulAsgn_VS(next, 1.0 / w.h(j + 1, j));
        Rotate(w, j);
        if (invariant || LAResult() != LANoError) break;
        if (!preconditioned && RTCResult(count, std::fabs(w.g(j + 1)), start.bNorm, GMRESIterId)) break;
      }
    }
    // No step made: the projected residual passed where the true one did not (a right-hand side
    // with a kernel component); nothing more can be gained.
    if (j == 0) break;
    Update(w, x, j);
    if (kernel) OrthoRightKer_VQ(x, A);
    Asgn_VV(w.v(1), Sub_VV(b, Mul_QV(A, x)));
  }
  return x;
}
