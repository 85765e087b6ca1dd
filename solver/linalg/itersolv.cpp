// The splitting methods: Jacobi, forward and backward SOR and symmetric SOR. Each sweep adds to x a
// correction computed from the residual with the views and triangular solves of the operator layer.
#include "itersolv.h"

#include "errhandl.h"
#include "itersolv_support.h"
#include "precond.h"

namespace {

using itersolv_support::SolveLocks;
using itersolv_support::SolveStart;
using itersolv_support::StartSolve;
using itersolv_support::WorkVector;

// The skeleton the splitting methods share; correction(A, r, omega) returns the step as a temporary.
// The test comes first, so the count a passing test records is the number of updates made. After
// the last permitted update the residual is not recomputed, so the final test repeats the previous
// residual: a caller that compares the count with maxIter reads no convergence.
Vector* SplittingIter(QMatrix* A, Vector* x, Vector* b, int maxIter, double omega, int method,
                      Vector* (*correction)(QMatrix*, Vector*, double)) {
  SolveLocks locks(A, x, b);
  WorkVector r("r", Q_GetDim(A));
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  int iter = 0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, method) && iter < maxIter) {
    ++iter;
    AddAsgn_VV(x, correction(A, r, omega));
    if (start.kernel) OrthoRightKer_VQ(x, A);
    if (iter < maxIter) Asgn_VV(r, Sub_VV(b, Mul_QV(A, x)));
  }
  return x;
}

Vector* SORForwStep(QMatrix* A, Vector* r, double omega) {
  return MulInv_QV(Add_QQ(Mul_SQ(1.0 / omega, Diag_Q(A)), Lower_Q(A)), r);
}

Vector* SORBackwStep(QMatrix* A, Vector* r, double omega) {
  return MulInv_QV(Add_QQ(Mul_SQ(1.0 / omega, Diag_Q(A)), Upper_Q(A)), r);
}

}  // namespace

Vector* JacobiIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType /*precondProc*/, double omega) {
  return SplittingIter(A, x, b, maxIter, omega, JacobiIterId, JacobiStep);
}

Vector* SORForwIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType /*precondProc*/, double omega) {
  return SplittingIter(A, x, b, maxIter, omega, SORForwIterId, SORForwStep);
}

Vector* SORBackwIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType /*precondProc*/, double omega) {
  return SplittingIter(A, x, b, maxIter, omega, SORBackwIterId, SORBackwStep);
}

Vector* SSORIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType /*precondProc*/, double omega) {
  return SplittingIter(A, x, b, maxIter, omega, SSORIterId, SSORStep);
}
