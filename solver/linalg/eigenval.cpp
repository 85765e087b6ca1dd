// Extreme eigenvalue estimates: a Lanczos process on M^-1·A (symmetric A, in the M-inner product
// when preconditioned) or on the normal matrix (non-symmetric A), and bisection with Sturm counts on
// the tridiagonal matrix it builds. The Chebyshev iteration asks once per matrix and preconditioner.
#include "eigenval.h"

#include <algorithm>

#include "errhandl.h"
#include "itersolv_support.h"
#include "la_alloc.h"
#include "operats.h"

double EigenvalEps = 1e-4;

void SetEigenvalAccuracy(double eps) { EigenvalEps = eps; }

namespace {

using itersolv_support::HeldView;
using itersolv_support::OptionalWorkVector;
using itersolv_support::Vanishes;
using itersolv_support::WorkVector;

// The tridiagonal matrix of j Lanczos steps: alpha[1..j] on its diagonal, beta[1..j-1] beside it.
struct Tridiagonal {
  const double* alpha;
  const double* beta;
  int j;
};

// The number of eigenvalues of T below x: the negative pivots of T - x·I. A pivot that vanishes
// (below 10 x tiny) counts as zero, taken on the negative side.
int NoSmallerEigenvals(const Tridiagonal& T, double x) {
  int count = 0;
  double q = 1.0;
  for (int i = 1; i <= T.j; ++i) {
    q = T.alpha[i] - x - (i > 1 ? T.beta[i - 1] * T.beta[i - 1] / q : 0.0);
    if (std::fabs(q) < 10.0 * LATiny) q = -10.0 * LATiny;
    if (q < 0.0) ++count;
  }
  return count;
}

// The k-th smallest eigenvalue of T inside [lo, hi], given fewer than k eigenvalues below lo and at
// least k below hi: bisection to a relative width of EigenvalEps / 100 (or until no double is left
// between the ends).
double SearchEigenval(const Tridiagonal& T, int k, double lo, double hi) {
  while (hi - lo > EigenvalEps * 0.01 * (std::fabs(lo) + std::fabs(hi))) {
    double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    if (NoSmallerEigenvals(T, mid) >= k) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return 0.5 * (lo + hi);
}

// The k-th eigenvalue: searched in [lo, hi] when that brackets it, else across the bounds.
double FindEigenval(const Tridiagonal& T, int k, double lo, double hi, double lower, double upper) {
  if (lo <= hi && NoSmallerEigenvals(T, lo) < k && NoSmallerEigenvals(T, hi) >= k) {
    return SearchEigenval(T, k, lo, hi);
  }
  if (NoSmallerEigenvals(T, lower) >= k) return lower;  // on the bound itself
  if (NoSmallerEigenvals(T, upper) < k) return upper;
  return SearchEigenval(T, k, lower, upper);
}

// The Lanczos process. Symmetric A: the operator M^-1·A, with q holding M·v for the M-orthonormal
// Lanczos vectors v (p = M^-1·q = v). Non-symmetric A: the operator A^T·M^-T·M^-1·A in the plain
// inner product. Returns false after an error, or when there is nothing to estimate.
bool Lanczos(QMatrix* A, PrecondProcType precondProc, double omega, double* minEst, double* maxEst, int* steps) {
  LAIndex n = Q_GetDim(A);
  bool symmetric = A->Symmetry;
  WorkVector q("q", n), qOld("qOld", n), h("h", n);
  OptionalWorkVector p("p", n, precondProc != nullptr);
  HeldView At(symmetric ? nullptr : Transp_Q(A));
  LABlock<double> alpha(static_cast<size_t>(n) + 1), beta(static_cast<size_t>(n) + 1);
  if (LAResult() != LANoError) return false;
  if (alpha.p == nullptr || beta.p == nullptr) {
    LAError(LAOutOfMemory, "EstimEigenvals", A->Name, nullptr, nullptr);
    return false;
  }
  if (n == 0) return false;
  bool kernel = Q_KerDefined(A);
  bool inner = symmetric && precondProc != nullptr;  // M-inner product

  V_SetAllCmp(qOld, 0.0);
  V_SetRndCmp(q);
  if (kernel) OrthoRightKer_VQ(q, A);
  double norm;
  if (inner) {
    precondProc(A, p, q, omega);
    norm = std::sqrt(std::max(0.0, Mul_VV(q, p)));
  } else {
    norm = l2Norm_V(q);
  }
  if (Vanishes(norm) || LAResult() != LANoError) return false;
  MulAsgn_VS(q, 1.0 / norm);
  if (inner) MulAsgn_VS(p, 1.0 / norm);

  double lower = 0.0, upper = 0.0;
  for (int j = 1;; ++j) {
    Vector* v = inner ? static_cast<Vector*>(p) : static_cast<Vector*>(q);
    if (symmetric) {
      Asgn_VV(h, Mul_QV(A, v));
    } else {
      Asgn_VV(h, Mul_QV(A, q));
      if (precondProc != nullptr) {
        precondProc(A, p, h, omega);
        precondProc(At, h, p, omega);
      }
      Asgn_VV(h, Mul_QV(At, h));
    }
    alpha.p[j] = Mul_VV(v, h);
    SubAsgn_VV(h, Mul_SV(alpha.p[j], q));
    if (j > 1) SubAsgn_VV(h, Mul_SV(beta.p[j - 1], qOld));
    if (inner) {
      precondProc(A, p, h, omega);
      beta.p[j] = std::sqrt(std::max(0.0, Mul_VV(h, p)));
    } else {
      beta.p[j] = l2Norm_V(h);
    }
    if (LAResult() != LANoError) return false;

    // Gershgorin bounds of the tridiagonal matrix, widened by the step's last norm.
    double reach = std::fabs(beta.p[j]) + (j > 1 ? std::fabs(beta.p[j - 1]) : 0.0);
    lower = j == 1 ? alpha.p[j] - reach : std::min(lower, alpha.p[j] - reach);
    upper = j == 1 ? alpha.p[j] + reach : std::max(upper, alpha.p[j] + reach);
    Tridiagonal T{alpha.p, beta.p, j};
    // Interlacing: the smallest eigenvalue can only fall and the largest only rise from step to step.
    double newMin = FindEigenval(T, 1, lower, j == 1 ? upper : *minEst, lower, upper);
    double newMax = FindEigenval(T, j, j == 1 ? lower : *maxEst, upper, lower, upper);
    bool settled = j > 1 && std::fabs(newMin - *minEst) <= EigenvalEps * std::fabs(newMin) &&
                   std::fabs(newMax - *maxEst) <= EigenvalEps * std::fabs(newMax);
    *minEst = newMin;
    *maxEst = newMax;
    *steps = j;
    if (Vanishes(beta.p[j]) || j >= n || settled) return true;

    Asgn_VV(qOld, q);
    Asgn_VV(q, Mul_SV(1.0 / beta.p[j], h));
    if (inner) MulAsgn_VS(p, 1.0 / beta.p[j]);
    if (LAResult() != LANoError) return false;
  }
}

// Estimates into info: the smallest value with its safety margin, or after an error nothing (the
// estimate is released, so that a later request does not take it as made).
void EstimEigenvals(QMatrix* A, PrecondProcType precondProc, double omega, EigenvalEstimate** info) {
  double minEst = 1.0, maxEst = 1.0;
  int steps = 0;
  bool estimated = Lanczos(A, precondProc, omega, &minEst, &maxEst, &steps);
  if (LAResult() != LANoError) {
    LAFree(*info);
    *info = nullptr;
    return;
  }
  if (!estimated) {
    minEst = maxEst = 1.0;  // an empty matrix, or a start vector all in the kernel
  } else if (A->Symmetry) {
    minEst *= 1.0 - steps * EigenvalEps;
  } else {
    // Eigenvalues of the normal matrix are the squares of the singular values of M^-1·A.
    minEst = (1.0 - std::sqrt(static_cast<double>(steps)) * EigenvalEps) * std::sqrt(std::max(0.0, minEst));
    maxEst = std::sqrt(std::max(0.0, maxEst));
  }
  (*info)->MinEigenval = minEst;
  (*info)->MaxEigenval = maxEst;
  (*info)->PrecondProcUsed = precondProc;
  (*info)->OmegaPrecondUsed = omega;
}

double Estimate(QMatrix* A, PrecondProcType precondProc, double omega, bool smallest, const char* procName) {
  double value = 1.0;
  Q_Lock(A);
  if (LAResult() == LANoError) {
    EigenvalEstimate** info = Q_EigenvalInfo(A);
    bool stale = true;
    if (*info == nullptr) {
      *info = static_cast<EigenvalEstimate*>(LAAllocZeroed(1, sizeof(EigenvalEstimate)));
      if (*info == nullptr) LAError(LAOutOfMemory, procName, A->Name, nullptr, nullptr);
    } else {
      stale = (*info)->PrecondProcUsed != precondProc || (*info)->OmegaPrecondUsed != omega;
    }
    if (*info != nullptr && stale) EstimEigenvals(A, precondProc, omega, info);
    if (LAResult() == LANoError) value = smallest ? (*info)->MinEigenval : (*info)->MaxEigenval;
  }
  Q_Unlock(A);
  return value;
}

}  // namespace

double GetMinEigenval(QMatrix* A, PrecondProcType precondProc, double omega) {
  return Estimate(A, precondProc, omega, true, "GetMinEigenval");
}

double GetMaxEigenval(QMatrix* A, PrecondProcType precondProc, double omega) {
  return Estimate(A, precondProc, omega, false, "GetMaxEigenval");
}
