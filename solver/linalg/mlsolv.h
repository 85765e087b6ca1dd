// Multigrid and BPX-preconditioned solvers over a hierarchy of levels, 0 the coarsest and
// NoLevels-1 the finest: A[l], x[l], b[l] on each level; R[l] (l = 0..NoLevels-2) restricts from
// level l+1 to level l; P[l] (l = 1..NoLevels-1) prolongs from level l-1 to level l, or P is absent
// and R[l-1]^T prolongs instead. Smoothers and coarse solvers are single-level solvers (itersolv.h)
// run for nu1, nu2, nu or nuC iterations with their own preconditioner and omega. The level objects
// are used as they are, without locking. A level outside 0..NoLevels-1 raises error 4.
#pragma once

#include "itersolv.h"
#include "matrix.h"

// One cycle on level Level: pre-smoothing, gamma cycles on the restricted residual one level down
// (x[Level-1] started at 0), the prolonged correction, post-smoothing; on level 0 the coarse solver
// alone. Returns x[Level].
QUAV_SOLVER_API Vector* MGStep(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int Level,
                               int Gamma, IterProcType SmoothProc, int Nu1, int Nu2, PrecondProcType PrecondProc,
                               double Omega, IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC,
                               double OmegaC);
// Cycles on the finest level until the residual test passes or MaxIter cycles are made.
QUAV_SOLVER_API Vector* MGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P, int MaxIter,
                               int Gamma, IterProcType SmoothProc, int Nu1, int Nu2, PrecondProcType PrecondProc,
                               double Omega, IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC,
                               double OmegaC);
// Nested iteration: from x[0] = 0 one cycle per level, each level's result prolonged to start the
// next; b is needed on every level. One test records the finest level's accuracy.
QUAV_SOLVER_API Vector* NestedMGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P,
                                     int Gamma, IterProcType SmoothProc, int Nu1, int Nu2,
                                     PrecondProcType PrecondProc, double Omega, IterProcType SolvProc, int NuC,
                                     PrecondProcType PrecondProcC, double OmegaC);
// CG on the finest level preconditioned by NoMGIter multigrid cycles from zero (a symmetric cycle
// keeps the preconditioner symmetric). The finest x and b are restored to solution and right-hand
// side on return; the coarser x and b serve as work space.
QUAV_SOLVER_API Vector* MGPCGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P,
                                  int MaxIter, int NoMGIter, int Gamma, IterProcType SmoothProc, int Nu1, int Nu2,
                                  PrecondProcType PrecondProc, double Omega, IterProcType SolvProc, int NuC,
                                  PrecondProcType PrecondProcC, double OmegaC);
// The additive multilevel (BPX) preconditioner y[Level] := M^-1·c[Level]: on every level the
// smoothed response to the restricted c, summed up the levels. c on the levels below is overwritten.
QUAV_SOLVER_API Vector* BPXPrecond(int NoLevels, QMatrix* A, Vector* y, Vector* c, Matrix* R, Matrix* P, int Level,
                                   IterProcType SmoothProc, int Nu, PrecondProcType PrecondProc, double Omega,
                                   IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC, double OmegaC);
// CG on the finest level preconditioned by BPXPrecond; x and b as for MGPCGIter.
QUAV_SOLVER_API Vector* BPXPCGIter(int NoLevels, QMatrix* A, Vector* x, Vector* b, Matrix* R, Matrix* P,
                                   int MaxIter, IterProcType SmoothProc, int Nu, PrecondProcType PrecondProc,
                                   double Omega, IterProcType SolvProc, int NuC, PrecondProcType PrecondProcC,
                                   double OmegaC);
