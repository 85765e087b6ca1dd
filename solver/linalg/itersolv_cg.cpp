// Conjugate gradients, and conjugate gradients on the normal equations.
#include "errhandl.h"
#include "itersolv.h"
#include "itersolv_support.h"

namespace {

using itersolv_support::HeldView;
using itersolv_support::OptionalWorkVector;
using itersolv_support::Precondition;
using itersolv_support::SolveLocks;
using itersolv_support::SolveStart;
using itersolv_support::StartSolve;
using itersolv_support::WorkVector;

// p := z on the first iteration, else p := z + beta·p with beta = rho / rhoOld.
void NextDirection(Vector* p, Vector* z, int iter, double rho, double rhoOld) {
  if (iter == 1) {
    Asgn_VV(p, z);
  } else {
    Asgn_VV(p, Add_VV(z, Mul_SV(rho / rhoOld, p)));
  }
}

}  // namespace

Vector* CGIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  bool kernel = Q_KerDefined(A);
  WorkVector r("r", n), p("p", n), q("q", n);
  OptionalWorkVector z("z", n, precondProc != nullptr || kernel);
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  int iter = 0;
  double rhoOld = 0.0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, CGIterId) && iter < maxIter) {
    ++iter;
    Vector* zr = Precondition(A, precondProc, omega, kernel, z, r);
    double rho = Mul_VV(r, zr);
    NextDirection(p, zr, iter, rho, rhoOld);
    Asgn_VV(q, Mul_QV(A, p));
    double alpha = rho / Mul_VV(p, q);
    AddAsgn_VV(x, Mul_SV(alpha, p));
    SubAsgn_VV(r, Mul_SV(alpha, q));
    rhoOld = rho;
  }
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}

// CG on (M^-1·A)^T·(M^-1·A): z = A^T·M^-T·M^-1·r is the gradient, s = M^-1·A·p the image of the
// direction; r stays the residual of A·x = b. With a kernel only z is projected (it already lies
// outside the kernel but for rounding): the step length needs the image as the gradient saw it, and a
// projected, shorter image would lengthen every step until the iterates grow without bound.
Vector* CGNIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  bool kernel = Q_KerDefined(A);
  WorkVector r("r", n), p("p", n), q("q", n), z("z", n);
  OptionalWorkVector s("s", n, precondProc != nullptr);
  HeldView At(Transp_Q(A));
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  int iter = 0;
  double rhoOld = 0.0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, CGNIterId) && iter < maxIter) {
    ++iter;
    if (precondProc != nullptr) {
      precondProc(A, z, r, omega);
      precondProc(At, q, z, omega);
      Asgn_VV(z, Mul_QV(At, q));
    } else {
      Asgn_VV(z, Mul_QV(At, r));
    }
    if (kernel) OrthoRightKer_VQ(z, A);
    double rho = Mul_VV(z, z);
    NextDirection(p, z, iter, rho, rhoOld);
    Asgn_VV(q, Mul_QV(A, p));
    Vector* image = q;
    if (precondProc != nullptr) {
      precondProc(A, s, q, omega);
      image = s;
    }
    double alpha = rho / Mul_VV(image, image);
    AddAsgn_VV(x, Mul_SV(alpha, p));
    SubAsgn_VV(r, Mul_SV(alpha, q));
    rhoOld = rho;
  }
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}
