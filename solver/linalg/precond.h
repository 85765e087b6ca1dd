// Preconditioners: each sets y := M^-1·c for a preconditioning matrix M derived from A and returns
// y. y and c are distinct normal vectors of A's dimension; called with the transposed view
// Transp_Q(A), each gives M^-T·c.
#pragma once

#include "qmatrix.h"
#include "vector.h"

// M = Diag(A) / omega.
QUAV_SOLVER_API Vector* JacobiPrecond(QMatrix* A, Vector* y, Vector* c, double omega);
// M = omega/(2-omega)·(Diag/omega + Lower)·Diag^-1·(Diag/omega + Upper).
QUAV_SOLVER_API Vector* SSORPrecond(QMatrix* A, Vector* y, Vector* c, double omega);
// M = the incomplete factorisation of A (factor.h); omega is not used.
QUAV_SOLVER_API Vector* ILUPrecond(QMatrix* A, Vector* y, Vector* c, double omega);

// The same products as temporaries, for the splitting methods that step with them. A must be held
// (locked) by the caller: it is used more than once.
Vector* JacobiStep(QMatrix* A, Vector* c, double omega);
Vector* SSORStep(QMatrix* A, Vector* c, double omega);
