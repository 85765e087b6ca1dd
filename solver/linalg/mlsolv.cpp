// Multigrid cycles, the nested iteration, and CG preconditioned by multigrid cycles or by the
// additive multilevel (BPX) preconditioner. Hierarchies have a handful of levels, so the cycles
// recurse level by level.
#include "mlsolv.h"

#include "errhandl.h"
#include "itersolv_support.h"

namespace {

using itersolv_support::NonZero;
using itersolv_support::WorkVector;

// The settings one cycle hands down the levels.
struct CycleSettings {
  QMatrix* A;
  Vector* x;
  Vector* b;
  Matrix* R;
  Matrix* P;
  int gamma;
  IterProcType smoother;
  int nu1, nu2;
  PrecondProcType precondProc;
  double omega;
  IterProcType coarseSolver;
  int nuC;
  PrecondProcType precondProcC;
  double omegaC;
};

// False (error 4 for procName) unless the hierarchy has a level numbered level.
bool LevelValid(int noLevels, int level, const char* procName) {
  if (noLevels >= 1 && level >= 0 && level < noLevels) return true;
  LAError(LAIndexOutOfRange, procName, nullptr, nullptr, nullptr);
  return false;
}

// The correction prolonged from level l-1 to level l: P[l]·v, or R[l-1]^T·v without P.
Vector* Prolong(Matrix* R, Matrix* P, int l, Vector* v) {
  return P != nullptr ? Mul_MV(&P[l], v) : Mul_MV(Transp_M(&R[l - 1]), v);
}

void Cycle(const CycleSettings& s, int l) {
  if (LAResult() != LANoError) return;
  if (l == 0) {
    s.coarseSolver(&s.A[0], &s.x[0], &s.b[0], s.nuC, s.precondProcC, s.omegaC);
    return;
  }
  s.smoother(&s.A[l], &s.x[l], &s.b[l], s.nu1, s.precondProc, s.omega);
  Asgn_VV(&s.b[l - 1], Mul_MV(&s.R[l - 1], Sub_VV(&s.b[l], Mul_QV(&s.A[l], &s.x[l]))));
  V_SetAllCmp(&s.x[l - 1], 0.0);
  for (int g = 0; g < s.gamma; ++g) Cycle(s, l - 1);
  AddAsgn_VV(&s.x[l], Prolong(s.R, s.P, l, &s.x[l - 1]));
  s.smoother(&s.A[l], &s.x[l], &s.b[l], s.nu2, s.precondProc, s.omega);
}

// y[l] := M^-1·c[l] for the BPX preconditioner; s.x and s.b stand for y and c.
void BPX(const CycleSettings& s, int l) {
  if (LAResult() != LANoError) return;
  V_SetAllCmp(&s.x[l], 0.0);
  if (l == 0) {
    s.coarseSolver(&s.A[0], &s.x[0], &s.b[0], s.nuC, s.precondProcC, s.omegaC);
    return;
  }
  s.smoother(&s.A[l], &s.x[l], &s.b[l], s.nu1, s.precondProc, s.omega);
  Asgn_VV(&s.b[l - 1], Mul_MV(&s.R[l - 1], &s.b[l]));
  BPX(s, l - 1);
  AddAsgn_VV(&s.x[l], Prolong(s.R, s.P, l, &s.x[l - 1]));
}

// to := from, component by component, whatever error is pending (the operators would do nothing).
void CopyBack(Vector* to, Vector* from) {
  if (to->Cmp == nullptr || from->Cmp == nullptr || to->Dim != from->Dim) return;
  for (LAIndex i = 1; i <= to->Dim; ++i) to->Cmp[i] = from->Multiplier * from->Cmp[i];
}

// CG on the finest level with z := M^-1·r made by precondition() into the finest x slot from the
// residual held in the finest b slot; the solution and right-hand side are kept aside in "x" and
// "b" and put back at the end, also after an error (the caller's b must not be left a residual).
template <class Precondition>
Vector* LevelCG(int noLevels, QMatrix* A, Vector* x, Vector* b, int maxIter, int method, const char* procName,
                Precondition precondition) {
  if (LAResult() != LANoError || !LevelValid(noLevels, noLevels - 1, procName)) return nullptr;
  int f = noLevels - 1;
  QMatrix* Af = &A[f];
  Vector* z = &x[f];
  Vector* r = &b[f];
  LAIndex n = Q_GetDim(Af);
  WorkVector xs("x", n), p("p", n), q("q", n), bs("b", n);
  Asgn_VV(xs, z);
  Asgn_VV(bs, r);
  if (LAResult() != LANoError) return z;
  double bNorm = l2Norm_V(bs);
  if (NonZero(xs, n)) Asgn_VV(r, Sub_VV(bs, Mul_QV(Af, xs)));
  int iter = 0;
  double rhoOld = 0.0;
  while (!RTCResult(iter, l2Norm_V(r), bNorm, method) && iter < maxIter) {
    ++iter;
    V_SetAllCmp(z, 0.0);
    precondition();
    double rho = Mul_VV(r, z);
    if (iter == 1) {
      Asgn_VV(p, z);
    } else {
      Asgn_VV(p, Add_VV(z, Mul_SV(rho / rhoOld, p)));
    }
    Asgn_VV(q, Mul_QV(Af, p));
    double alpha = rho / Mul_VV(p, q);
    AddAsgn_VV(xs, Mul_SV(alpha, p));
    SubAsgn_VV(r, Mul_SV(alpha, q));
    rhoOld = rho;
  }
  CopyBack(z, xs);
  CopyBack(r, bs);
  return z;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Exported solvers

Vector* MGStep(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int Level, int Gamma,
               IterProcType SmoothProc, int Nu1, int Nu2, PrecondProcType PrecondProc, double Omega,
               IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC, double OmegaC) {
  if (LAResult() != LANoError || !LevelValid(NoLevels, Level, "MGStep")) return nullptr;
  CycleSettings s{A, x, b, R, P, Gamma, SmoothProc, Nu1, Nu2, PrecondProc, Omega, SolvProc, NuC, PrecondProcC, OmegaC};
  Cycle(s, Level);
  return &x[Level];
}

Vector* MGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int MaxIter, int Gamma,
               IterProcType SmoothProc, int Nu1, int Nu2, PrecondProcType PrecondProc, double Omega,
               IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC, double OmegaC) {
  if (LAResult() != LANoError || !LevelValid(NoLevels, NoLevels - 1, "MGIter")) return nullptr;
  int f = NoLevels - 1;
  CycleSettings s{A, x, b, R, P, Gamma, SmoothProc, Nu1, Nu2, PrecondProc, Omega, SolvProc, NuC, PrecondProcC, OmegaC};
  WorkVector r("r", Q_GetDim(&A[f]));
  if (LAResult() != LANoError) return &x[f];
  double bNorm = l2Norm_V(&b[f]);
  int iter = 0;
  for (;;) {
    Asgn_VV(r, Sub_VV(&b[f], Mul_QV(&A[f], &x[f])));
    if (RTCResult(iter, l2Norm_V(r), bNorm, MGIterId) || iter >= MaxIter) break;
    ++iter;
    Cycle(s, f);
  }
  return &x[f];
}

Vector* NestedMGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int Gamma,
                     IterProcType SmoothProc, int Nu1, int Nu2, PrecondProcType PrecondProc, double Omega,
                     IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC, double OmegaC) {
  if (LAResult() != LANoError || !LevelValid(NoLevels, NoLevels - 1, "NestedMGIter")) return nullptr;
  int f = NoLevels - 1;
  CycleSettings s{A, x, b, R, P, Gamma, SmoothProc, Nu1, Nu2, PrecondProc, Omega, SolvProc, NuC, PrecondProcC, OmegaC};
  V_SetAllCmp(&x[0], 0.0);
  for (int l = 0; l <= f; ++l) {
    Cycle(s, l);
    if (l < f) Asgn_VV(&x[l + 1], Prolong(R, P, l + 1, &x[l]));
  }
  RTCResult(1, l2Norm_V(Sub_VV(&b[f], Mul_QV(&A[f], &x[f]))), l2Norm_V(&b[f]), NestedMGIterId);
  return &x[f];
}

Vector* MGPCGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int MaxIter, int NoMGIter,
                  int Gamma, IterProcType SmoothProc, int Nu1, int Nu2, PrecondProcType PrecondProc, double Omega,
                  IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC, double OmegaC) {
  CycleSettings s{A, x, b, R, P, Gamma, SmoothProc, Nu1, Nu2, PrecondProc, Omega, SolvProc, NuC, PrecondProcC, OmegaC};
  int f = NoLevels - 1;
  return LevelCG(NoLevels, A, x, b, MaxIter, MGPCGIterId, "MGPCGIter", [&] {
    for (int k = 0; k < NoMGIter; ++k) Cycle(s, f);
  });
}

Vector* BPXPrecond(int NoLevels, QMatrix* A, Vector* y, Vector* c, Matrix* R, Matrix* P, int Level,
                   IterProcType SmoothProc, int Nu, PrecondProcType PrecondProc, double Omega, IterProcType SolvProc,
                   int NuC, PrecondProcType PrecondProcC, double OmegaC) {
  if (LAResult() != LANoError || !LevelValid(NoLevels, Level, "BPXPrecond")) return nullptr;
  CycleSettings s{A, y, c, R, P, 0, SmoothProc, Nu, Nu, PrecondProc, Omega, SolvProc, NuC, PrecondProcC, OmegaC};
  BPX(s, Level);
  return &y[Level];
}

Vector* BPXPCGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int MaxIter,
                   IterProcType SmoothProc, int Nu, PrecondProcType PrecondProc, double Omega, IterProcType SolvProc,
                   int NuC, PrecondProcType PrecondProcC, double OmegaC) {
  CycleSettings s{A, x, b, R, P, 0, SmoothProc, Nu, Nu, PrecondProc, Omega, SolvProc, NuC, PrecondProcC, OmegaC};
  int f = NoLevels - 1;
  return LevelCG(NoLevels, A, x, b, MaxIter, BPXPCGIterId, "BPXPCGIter", [&] { BPX(s, f); });
}
