// Iterative solvers of A·x = b for a square sparse matrix. Each takes the starting guess in x,
// leaves the solution there and returns x; the residual test is that of rtc.h. Every solver does
// nothing while an error is pending at its start; an error raised inside (memory, dimensions, a zero
// diagonal, a breakdown) stops it with x as it stood and the error left pending for the caller.
#pragma once

#include "operats.h"
#include "qmatrix.h"
#include "rtc.h"
#include "vector.h"

// The signature every single-level solver shares (smoothers and coarse solvers of the multilevel
// methods are passed as this type). precondProc may be absent; omega is the relaxation or damping
// factor, handed on to the preconditioner where the method itself does not use it.
typedef Vector* (*IterProcType)(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                double omega);

// ---------------------------------------------------------------------------------------------
// Splitting methods: precondProc is accepted for the shared signature and not used; A needs a full,
// sorted diagonal.

// x += omega·Diag(A)^-1 (b - A·x)
QUAV_SOLVER_API Vector* JacobiIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                   double omega);
// Forward successive over-relaxation: x += (Diag(A)/omega + Lower(A))^-1 (b - A·x).
QUAV_SOLVER_API Vector* SORForwIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                    double omega);
// Backward successive over-relaxation: x += (Diag(A)/omega + Upper(A))^-1 (b - A·x).
QUAV_SOLVER_API Vector* SORBackwIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                     double omega);
// Symmetric SOR: x += (2-omega)/omega·(Diag/omega + Upper)^-1·Diag·(Diag/omega + Lower)^-1 (b - A·x).
QUAV_SOLVER_API Vector* SSORIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                 double omega);

// ---------------------------------------------------------------------------------------------
// Polynomial and Krylov methods, preconditioned by precondProc(A, ., ., omega) when one is given.

// Chebyshev iteration on the eigenvalue interval of M^-1·A (estimated once per matrix, eigenval.h).
QUAV_SOLVER_API Vector* ChebyshevIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                      double omega);
// Conjugate gradients; A and M symmetric positive definite.
QUAV_SOLVER_API Vector* CGIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                               double omega);
// Conjugate gradients on the normal equations A^T·A·x = A^T·b.
QUAV_SOLVER_API Vector* CGNIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                double omega);
// GMRES restarted after GMRESSteps steps.
QUAV_SOLVER_API Vector* GMRESIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                  double omega);
// Biconjugate gradients; error 12 for "Rho" on breakdown.
QUAV_SOLVER_API Vector* BiCGIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                 double omega);
// Quasi-minimal residual without look-ahead; error 12 for "Rho" and "Xi", "Delta", "Epsilon", "Beta"
// or "Gamma" on breakdown.
QUAV_SOLVER_API Vector* QMRIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                double omega);
// Conjugate gradients squared; error 12 for "Rho" on breakdown.
QUAV_SOLVER_API Vector* CGSIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                double omega);
// BiCGSTAB; error 12 for "Rho" on breakdown; stops without an error once its omega vanishes.
QUAV_SOLVER_API Vector* BiCGSTABIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                     double omega);

// Restart length of GMRESIter, initially 10 (process-wide).
QUAV_SOLVER_API int GMRESSteps;
QUAV_SOLVER_API void SetGMRESRestart(int steps);
