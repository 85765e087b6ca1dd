// Iterative solvers of A·x = b for a square sparse matrix. Each takes the starting guess in x,
// leaves the solution there and returns x; the residual test is that of rtc.h.
#pragma once

#include "operats.h"
#include "qmatrix.h"
#include "rtc.h"
#include "vector.h"

// The signature every single-level solver shares (smoothers and coarse solvers of the multilevel
// methods are passed as this type).
typedef Vector* (*IterProcType)(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                double omega);

// Forward successive over-relaxation: x += (Diag(A)/omega + Lower(A))^-1 (b - A·x). precondProc is
// accepted for the shared signature and not used.
QUAV_SOLVER_API Vector* SORForwIter(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType precondProc,
                                    double omega);
