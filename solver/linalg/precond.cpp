// The Jacobi, symmetric SOR and incomplete-factorisation preconditioners, evaluated with the views
// and triangular solves of the operator layer, so that no matrix is copied.
#include "precond.h"

#include "factor.h"
#include "itersolv_support.h"
#include "operats.h"

namespace {

using itersolv_support::SolveLocks;

// (D_F + first)^-1 then D_F then (D_F + second)^-1, applied to c; F is held by the caller.
Vector* FactorSolve(QMatrix* F, QMatrix* (*first)(QMatrix*), QMatrix* (*second)(QMatrix*), Vector* c) {
  return MulInv_QV(Add_QQ(Diag_Q(F), second(F)), Mul_QV(Diag_Q(F), MulInv_QV(Add_QQ(Diag_Q(F), first(F)), c)));
}

}  // namespace

Vector* JacobiStep(QMatrix* A, Vector* c, double omega) { return Mul_SV(omega, MulInv_QV(Diag_Q(A), c)); }

Vector* SSORStep(QMatrix* A, Vector* c, double omega) {
  double scale = 1.0 / omega;
  Vector* lowerSolved = MulInv_QV(Add_QQ(Mul_SQ(scale, Diag_Q(A)), Lower_Q(A)), c);
  Vector* upperSolved = MulInv_QV(Add_QQ(Mul_SQ(scale, Diag_Q(A)), Upper_Q(A)), Mul_QV(Diag_Q(A), lowerSolved));
  return Mul_SV((2.0 - omega) / omega, upperSolved);
}

Vector* JacobiPrecond(QMatrix* A, Vector* y, Vector* c, double omega) {
  SolveLocks locks(A, y, c);
  Asgn_VV(y, JacobiStep(A, c, omega));
  return y;
}

Vector* SSORPrecond(QMatrix* A, Vector* y, Vector* c, double omega) {
  SolveLocks locks(A, y, c);
  Asgn_VV(y, SSORStep(A, c, omega));
  return y;
}

Vector* ILUPrecond(QMatrix* A, Vector* y, Vector* c, double /*omega*/) {
  SolveLocks locks(A, y, c);
  QMatrix* F = ILUFactor(A);
  if (F == nullptr) return y;
  // The factor is kept in the storage A shares with its views. Reached through a transposed view
  // of a non-symmetric matrix, its storage order differs from A's: then the transposed factor
  // gives M^-T, as the methods that ask through Transp_Q(A) expect.
  bool transposed = !F->Symmetry && F->ElOrder != A->ElOrder;
  QMatrix* G = transposed ? Transp_Q(F) : F;
  Q_Lock(G);
  if (G != nullptr) {
    // A symmetric matrix stored by rows is factored from its last row up: M = (D+U)·D^-1·(D+L).
    if (G->Symmetry && G->ElOrder == LAByRows) {
      Asgn_VV(y, FactorSolve(G, Upper_Q, Lower_Q, c));
    } else {
      Asgn_VV(y, FactorSolve(G, Lower_Q, Upper_Q, c));
    }
  }
  Q_Unlock(G);
  return y;
}
