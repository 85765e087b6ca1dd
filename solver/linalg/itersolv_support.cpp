// The steps the iterative solvers share: the zero-start test, the first residual, preconditioning
// and the breakdown error.
#include "itersolv_support.h"

#include "errhandl.h"

namespace itersolv_support {

// n = 0 counts as a zero start. Otherwise the mean absolute entry must reach 10·LATiny.
bool NonZero(Vector* x, LAIndex n) { return n > 0 && l1Norm_V(x) / static_cast<double>(n) >= 10.0 * LATiny; }

SolveStart StartSolve(QMatrix* A, Vector* x, Vector* b, Vector* r) {
  SolveStart start{l2Norm_V(b), Q_KerDefined(A)};
  if (NonZero(x, Q_GetDim(A))) {
    // x is freed of the kernel before the residual is formed, so r matches the x the solver goes
    // on to update.
    if (start.kernel) OrthoRightKer_VQ(x, A);
    Asgn_VV(r, Sub_VV(b, Mul_QV(A, x)));
  } else {
    // A zero start gives r = b exactly and saves a matrix product.
    Asgn_VV(r, b);
  }
  return start;
}

Vector* Precondition(QMatrix* A, PrecondProcType precondProc, double omega, bool kernel, Vector* z, Vector* c) {
  // Callers must use the returned vector. Here it is c itself, not z.
  if (precondProc == nullptr && !kernel) return c;
  // With an error already pending, z is returned as it stood.
  if (LAResult() != LANoError) return z;
  if (precondProc != nullptr) {
    precondProc(A, z, c, omega);
  } else {
    Asgn_VV(z, c);
  }
  if (kernel) OrthoRightKer_VQ(z, A);
  return z;
}

void Breakdown(const char* method, const char* scalar1, const char* scalar2) {
  LAError(LASolverFailed, method, scalar1, scalar2, nullptr);
}

}  // namespace itersolv_support
