// Forward SOR in one pass over the matrix per sweep: the same iterates, bit for bit, as the
// layer's operator form (SORForwIter), without a temporary per sweep.
#pragma once

#include "linalg/qmatrix.h"
#include "linalg/vector.h"

namespace quav_bridge {

// SORForwIter's contract: forward SOR on A·x = b from the x given, at most maxIter updates, each
// residual tested by RTCResult (method SORForwIterId), the solution left in x, which is returned.
// For a plain matrix stored by columns (the steady-state solve's reduced Jacobian) each sweep reads
// every stored entry once, folding the triangular solve of the update and the product of the next
// residual into that one read, with the operations of the operator form in the same order; its
// three work arrays are the only storage it requests, and their lack raises the memory error. Any
// other matrix, and any case in which the operator form raises an error, goes to SORForwIter.
Vector* SORForwSweeps(QMatrix* A, Vector* x, Vector* b, int maxIter, double omega);

}  // namespace quav_bridge
