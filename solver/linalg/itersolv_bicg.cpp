// The biconjugate family: BiCG, CGS and BiCGSTAB. Each keeps r as the residual of A·x = b beside a
// shadow residual r_ that starts as r; the shadow vectors are kept free of the kernel of A^T.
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

// r_ := r, freed of the kernel of A^T.
void StartShadow(QMatrix* At, bool kernelT, Vector* shadow, Vector* r) {
  // Run after StartSolve, so r already holds b - A·x; the shadow residual then starts from that
  // same residual.
  Asgn_VV(shadow, r);
  if (kernelT) OrthoRightKer_VQ(shadow, At);
}

}  // namespace

// BiCG runs two coupled recurrences, one on A and one on its transpose view At; both are
// preconditioned with the same precondProc and omega, and the shadow side uses At's kernel.
Vector* BiCGIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  HeldView At(Transp_Q(A));
  bool kernel = Q_KerDefined(A), kernelT = Q_KerDefined(At);
  WorkVector r("r", n), r_("r_", n), p("p", n), p_("p_", n), q("q", n), z("z", n), z_("z_", n);
  // An error pending from the locks, the view or the work vectors ends the solve here, with x
  // untouched.
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  StartShadow(At, kernelT, r_, r);
  int iter = 0;
  double rhoOld = 0.0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, BiCGIterId) && iter < maxIter) {
    ++iter;
    Vector* zr = Precondition(A, precondProc, omega, kernel, z, r);
    Vector* zr_ = Precondition(At, precondProc, omega, kernelT, z_, r_);
    // rho pairs the preconditioned residual with the unpreconditioned shadow residual; when it
    // vanishes, Breakdown raises the error naming "Rho", and x keeps the last completed update.
    double rho = Mul_VV(zr, r_);
    if (Vanishes(rho)) {
      Breakdown("BiCGIter", "Rho");
      break;
    }
    if (iter == 1) {
      Asgn_VV(p, zr);
      Asgn_VV(p_, zr_);
    } else {
      // rhoOld is the rho of the previous pass, which passed the Vanishes test, so this quotient
      // never divides by a vanished value.
      double beta = rho / rhoOld;
      Asgn_VV(p, Add_VV(zr, Mul_SV(beta, p)));
      Asgn_VV(p_, Add_VV(zr_, Mul_SV(beta, p_)));
    }
    Asgn_VV(q, Mul_QV(A, p));
    double alpha = rho / Mul_VV(p_, q);
    AddAsgn_VV(x, Mul_SV(alpha, p));
    SubAsgn_VV(r, Mul_SV(alpha, q));
    // The shadow residual follows the transposed system, moving along A^T·p_ with the same alpha.
    SubAsgn_VV(r_, Mul_SV(alpha, Mul_QV(At, p_)));
    rhoOld = rho;
  }
  // The iterates are not projected inside the loop, so x is freed of A's kernel once on exit,
  // after a breakdown as well.
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}

Vector* CGSIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  HeldView At(Transp_Q(A));
  bool kernel = Q_KerDefined(A), kernelT = Q_KerDefined(At);
  WorkVector r("r", n), r_("r_", n), p("p", n), q("q", n), u("u", n), u_("u_", n), v_("v_", n), p_("p_", n);
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  StartShadow(At, kernelT, r_, r);
  int iter = 0;
  double rhoOld = 0.0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, CGSIterId) && iter < maxIter) {
    ++iter;
    double rho = Mul_VV(r_, r);
    if (Vanishes(rho)) {
      Breakdown("CGSIter", "Rho");
      break;
    }
    if (iter == 1) {
      Asgn_VV(u, r);
      Asgn_VV(p, u);
    } else {
      double beta = rho / rhoOld;
      Asgn_VV(u, Add_VV(r, Mul_SV(beta, q)));
      // CGS direction: p = u + beta·(q + beta·p), built from the previous q and p before q is
      // overwritten below.
      Asgn_VV(p, Add_VV(u, Mul_SV(beta, Add_VV(q, Mul_SV(beta, p)))));
    }
    Vector* pr = Precondition(A, precondProc, omega, kernel, p_, p);
    Asgn_VV(v_, Mul_QV(A, pr));
    double alpha = rho / Mul_VV(r_, v_);
    Asgn_VV(q, Sub_VV(u, Mul_SV(alpha, v_)));
    // v_ has served; it holds u + q while that is preconditioned into u_.
    Asgn_VV(v_, Add_VV(u, q));
    Vector* ur = Precondition(A, precondProc, omega, kernel, u_, v_);
    AddAsgn_VV(x, Mul_SV(alpha, ur));
    // The residual follows the preconditioned update exactly: x moves by alpha·ur, r by
    // alpha·A·ur.
    SubAsgn_VV(r, Mul_SV(alpha, Mul_QV(A, ur)));
    rhoOld = rho;
  }
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}

Vector* BiCGSTABIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc, double omega) {
  SolveLocks locks(A, x, b);
  LAIndex n = Q_GetDim(A);
  HeldView At(Transp_Q(A));
  bool kernel = Q_KerDefined(A), kernelT = Q_KerDefined(At);
  WorkVector r("r", n), r_("r_", n), p("p", n), v("v", n), s("s", n), t("t", n), p_("p_", n), s_("s_", n);
  if (LAResult() != LANoError) return x;
  SolveStart start = StartSolve(A, x, b, r);
  StartShadow(At, kernelT, r_, r);
  int iter = 0;
  double rhoOld = 0.0, alpha = 0.0, omegaStep = 0.0;
  while (!RTCResult(iter, l2Norm_V(r), start.bNorm, BiCGSTABIterId) && iter < maxIter) {
    ++iter;
    double rho = Mul_VV(r_, r);
    if (Vanishes(rho)) {
      Breakdown("BiCGSTABIter", "Rho");
      break;
    }
    if (iter == 1) {
      Asgn_VV(p, r);
    } else {
      // alpha and omegaStep come from the previous pass; omegaStep is nonzero there, because a
      // vanishing omegaStep leaves the loop below.
      double beta = (rho / rhoOld) * (alpha / omegaStep);
      Asgn_VV(p, Add_VV(r, Mul_SV(beta, Sub_VV(p, Mul_SV(omegaStep, v)))));
    }
    Vector* pr = Precondition(A, precondProc, omega, kernel, p_, p);
    Asgn_VV(v, Mul_QV(A, pr));
    alpha = rho / Mul_VV(r_, v);
    Asgn_VV(s, Sub_VV(r, Mul_SV(alpha, v)));
    Vector* sr = Precondition(A, precondProc, omega, kernel, s_, s);
    Asgn_VV(t, Mul_QV(A, sr));
    // t vanishes with s: the half step solved the system, and no further step is needed.
    double tt = Mul_VV(t, t);
    // When t·t vanishes, omegaStep is set to 0 instead of dividing, so x gains only alpha·pr and r
    // becomes s.
    omegaStep = Vanishes(tt) ? 0.0 : Mul_VV(t, s) / tt;
    AddAsgn_VV(x, Add_VV(Mul_SV(alpha, pr), Mul_SV(omegaStep, sr)));
    Asgn_VV(r, Sub_VV(s, Mul_SV(omegaStep, t)));
    rhoOld = rho;
    if (Vanishes(omegaStep)) {
      // Stopping here: the test records the residual the last step left.
      RTCResult(iter, l2Norm_V(r), start.bNorm, BiCGSTABIterId);
      break;
    }
  }
  if (kernel) OrthoRightKer_VQ(x, A);
  return x;
}
