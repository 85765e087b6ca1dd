// Iterative solvers built from the operators: forward SOR.
#include "itersolv.h"

#include "errhandl.h"

namespace {

// Below this mean magnitude a starting vector counts as zero, and the first residual is b itself.
bool NonZero(Vector* x, LAIndex n) { return n > 0 && l1Norm_V(x) / static_cast<double>(n) >= 10.0 * LATiny; }

}  // namespace

Vector* SORForwIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType /*precondProc*/, double omega) {
  Q_Lock(A);
  V_Lock(x);
  V_Lock(b);
  LAIndex n = Q_GetDim(A);
  Vector r;
  V_Constr(&r, "r", n, LANormal, true);
  if (LAResult() == LANoError) {
    double bNorm = l2Norm_V(b);
    int iter = 0;
    if (NonZero(x, n)) {
      if (Q_KerDefined(A)) OrthoRightKer_VQ(x, A);
      Asgn_VV(&r, Sub_VV(b, Mul_QV(A, x)));
    } else {
      Asgn_VV(&r, b);
    }
    // The test comes first, so the count a passing test records is the number of updates made.
    while (!RTCResult(iter, l2Norm_V(&r), bNorm, SORForwIterId) && iter < maxIter) {
      ++iter;
      AddAsgn_VV(x, MulInv_QV(Add_QQ(Mul_SQ(1.0 / omega, Diag_Q(A)), Lower_Q(A)), &r));
      if (Q_KerDefined(A)) OrthoRightKer_VQ(x, A);
      if (iter < maxIter) Asgn_VV(&r, Sub_VV(b, Mul_QV(A, x)));
    }
  }
  V_Destr(&r);
  Q_Unlock(A);
  V_Unlock(x);
  V_Unlock(b);
  return x;
}
