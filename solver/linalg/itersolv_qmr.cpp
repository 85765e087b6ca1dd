// The quasi-minimal residual method without look-ahead, preconditioned from the left: the
// two-sided Lanczos process of A (through M^-1 for the v-sequence and M^-T for the w-sequence) with
// the quasi-residual kept minimal by the scalars theta, gamma and eta.
#include "errhandl.h"
#include "itersolv.h"
#include "itersolv_support.h"

namespace {

using itersolv_support::Breakdown;
using itersolv_support::HeldView;
using itersolv_support::Precondition;
using itersolv_support::SolveLocks;
using itersolv_support::SolveStart;
using itersolv_support::StartSolve;
using itersolv_support::Vanishes;
using itersolv_support::WorkVector;

// dst := M^-1·src (or src itself) freed of the kernel, always into dst.
void PreconditionInto(QMatrix* A, PrecondProcType precondProc, double omega, bool kernel, Vector* dst, Vector* src) {
  // Precondition hands back src itself when there is neither a preconditioner nor a kernel. The
  // copy makes dst hold the result in every case, so later in-place scaling of y or z never
  // reaches v_ or w_.
  if (Precondition(A, precondProc, omega, kernel, dst, src) == src) Asgn_VV(dst, src);
}

}  // namespace

// The solver works on x in place and returns it. A pending error or a failed work vector returns x
// untouched. A vanishing scalar raises LASolverFailed through Breakdown and keeps the last
// iterate.
Vector* QMRIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  HeldView At(Transp_Q(A));
  // The w-sequence runs on the transpose, so it is projected against At's kernel, which can differ
  // from A's.
  bool kernel = Q_KerDefined(A), kernelT = Q_KerDefined(At);
  WorkVector r("r", n), p("p", n), p_("p_", n), q("q", n), v("v", n), v_("v_", n), w("w", n), w_("w_", n),
      s("s", n), d("d", n), y("y", n), y_("y_", n), z("z", n), z_("z_", n);
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);

  // v_ = w_ = r; y = M^-1·v_, z = w_ (the right factor of the preconditioner is the identity).
  Asgn_VV(v_, r);
  PreconditionInto(A, precondProc, omega, kernel, y, v_);
  double rho = l2Norm_V(y);
  Asgn_VV(w_, r);
  if (kernelT) OrthoRightKer_VQ(w_, At);
  Asgn_VV(z, w_);
  double xi = l2Norm_V(z);
  // These start values make the first step well defined. With etaOld = -1 and gammaOld = 1, the
  // first eta is rho·gamma²/beta. thetaOld = 0 leaves nothing to carry.
  double gammaOld = 1.0, etaOld = -1.0, thetaOld = 0.0, epsilonOld = 0.0;

  int iter = 0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, QMRIterId) && iter < maxIter) {
    ++iter;
    // A zero norm means v_ or w_ cannot be normalised, and without look-ahead the method cannot go
    // on.
    if (Vanishes(rho) || Vanishes(xi)) {
      Breakdown("QMRIter", "Rho", "Xi");
      break;
    }
    Asgn_VV(v, Mul_SV(1.0 / rho, v_));
    MulAsgn_VS(y, 1.0 / rho);
    Asgn_VV(w, Mul_SV(1.0 / xi, w_));
    MulAsgn_VS(z, 1.0 / xi);
    // delta is the biorthogonality product of the scaled sequences. If it is zero, the Lanczos
    // step is undefined.
    double delta = Mul_VV(z, y);
    if (Vanishes(delta)) {
      Breakdown("QMRIter", "Delta");
      break;
    }
    Asgn_VV(y_, y);
    PreconditionInto(At, precondProc, omega, kernelT, z_, z);
    if (iter == 1) {
      Asgn_VV(p, y_);
      Asgn_VV(q, z_);
    } else {
      // epsilonOld is still zero on the first pass, so this division is reached only from the
      // second iteration on.
      Asgn_VV(p, Sub_VV(y_, Mul_SV(xi * delta / epsilonOld, p)));
      Asgn_VV(q, Sub_VV(z_, Mul_SV(rho * delta / epsilonOld, q)));
    }
    Asgn_VV(p_, Mul_QV(A, p));
    double epsilon = Mul_VV(q, p_);
    if (Vanishes(epsilon)) {
      Breakdown("QMRIter", "Epsilon");
      break;
    }
    double beta = epsilon / delta;
    if (Vanishes(beta)) {
      Breakdown("QMRIter", "Beta");
      break;
    }
    Asgn_VV(v_, Sub_VV(p_, Mul_SV(beta, v)));
    PreconditionInto(A, precondProc, omega, kernel, y, v_);
    double rhoNext = l2Norm_V(y);
    Asgn_VV(w_, Sub_VV(Mul_QV(At, q), Mul_SV(beta, w)));
    if (kernelT) OrthoRightKer_VQ(w_, At);
    Asgn_VV(z, w_);
    double xiNext = l2Norm_V(z);
    // Example: rhoNext = 3, gammaOld = 1 and beta = 4 give theta = 0.75 and gamma = 1/sqrt(1.5625)
    // = 0.8.
    double theta = rhoNext / (gammaOld * std::fabs(beta));
    double gamma = 1.0 / std::sqrt(1.0 + theta * theta);
    if (Vanishes(gamma)) {
      Breakdown("QMRIter", "Gamma");
      break;
    }
    double eta = -etaOld * rho * gamma * gamma / (beta * gammaOld * gammaOld);
    if (iter == 1) {
      Asgn_VV(d, Mul_SV(eta, p));
      // s follows A·d, so subtracting it keeps r equal to b − A·x (up to rounding) without a
      // further matrix product.
      Asgn_VV(s, Mul_SV(eta, p_));
    } else {
      double carry = (thetaOld * gamma) * (thetaOld * gamma);
      Asgn_VV(d, Add_VV(Mul_SV(eta, p), Mul_SV(carry, d)));
      Asgn_VV(s, Add_VV(Mul_SV(eta, p_), Mul_SV(carry, s)));
    }
    AddAsgn_VV(x, d);
    SubAsgn_VV(r, s);
    rho = rhoNext;
    xi = xiNext;
    gammaOld = gamma;
    etaOld = eta;
    thetaOld = theta;
    epsilonOld = epsilon;
  }
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}
