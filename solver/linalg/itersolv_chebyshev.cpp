// The Chebyshev iteration on the eigenvalue interval [min, max] of M^-1·A, the interval estimated
// once per matrix and preconditioner (eigenval.h).
#include "eigenval.h"
#include "errhandl.h"
#include "itersolv.h"
#include "itersolv_support.h"

namespace {

using itersolv_support::OptionalWorkVector;
using itersolv_support::Precondition;
using itersolv_support::SolveLocks;
using itersolv_support::SolveStart;
using itersolv_support::StartSolve;
using itersolv_support::WorkVector;

// T_k(d/c) grows geometrically; past this the pair (T_k-1, T_k) is scaled down together. Only their
// ratios enter the step, so the iterates are unchanged, and a long run never overflows to inf/inf.
constexpr double RescaleAbove = 1e100;

}  // namespace

Vector* ChebyshevIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  bool kernel = Q_KerDefined(A);
  WorkVector r("r", n), p("p", n);
  OptionalWorkVector z("z", n, precondProc != nullptr || kernel);
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  double maxEigenval = GetMaxEigenval(A, precondProc, omega);
  double minEigenval = GetMinEigenval(A, precondProc, omega);
  double d = (maxEigenval + minEigenval) / 2.0;
  double c = (maxEigenval - minEigenval) / 2.0;
  double tPrev = 1.0, t = 0.0;
  int iter = 0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, ChebyshevIterId) && iter < maxIter) {
    ++iter;
    Vector* zr = Precondition(A, precondProc, omega, kernel, z, r);
    if (iter == 1) {
      tPrev = 1.0;
      t = d / c;
      Asgn_VV(p, Mul_SV(1.0 / d, zr));
    } else {
      double tNext = 2.0 * (d / c) * t - tPrev;
      double alpha = 2.0 * t / (c * tNext);
      double beta = 2.0 * (d / c) * t / tNext - 1.0;  // = T_k-2 / T_k
      Asgn_VV(p, Add_VV(Mul_SV(beta, p), Mul_SV(alpha, zr)));
      tPrev = t;
      t = tNext;
      if (std::fabs(t) > RescaleAbove) {
        tPrev /= t;
        t = 1.0;
      }
    }
    AddAsgn_VV(x, p);
    if (iter < maxIter) Asgn_VV(r, Sub_VV(b, Mul_QV(A, x)));
  }
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}
