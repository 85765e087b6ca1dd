// Estimates of the extreme eigenvalues of M^-1·A, kept with the matrix (its EigenvalInfo) for the
// preconditioner and omega they were made for. A Lanczos process builds a symmetric tridiagonal
// matrix whose extreme eigenvalues are found by bisection on Sturm counts.
#pragma once

#include "qmatrix.h"

// Relative accuracy of the estimates, initially 1e-4 (process-wide).
QUAV_SOLVER_API double EigenvalEps;
QUAV_SOLVER_API void SetEigenvalAccuracy(double eps);

// The smallest / largest eigenvalue estimate of M^-1·A (M = I without a preconditioner); estimated
// on the first request and again when precondProc or omega differ from the stored ones, not when
// A's values change. For a symmetric A the smallest value carries a safety margin below the
// estimate. For a non-symmetric A they are the extreme singular values of M^-1·A (the square roots
// of the extreme eigenvalues of its normal matrix), the smallest with a margin. 1.0 while an error
// is pending.
QUAV_SOLVER_API double GetMinEigenval(QMatrix* A, PrecondProcType precondProc, double omega);
QUAV_SOLVER_API double GetMaxEigenval(QMatrix* A, PrecondProcType precondProc, double omega);
