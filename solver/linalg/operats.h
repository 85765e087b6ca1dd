// Operators over vectors and matrices: assignments, products, norms, views and inverse products.
// An operator locks its operands and unlocks them on return, so a temporary passed in (a result or
// a view made by another operator) is consumed and freed by it; formulas nest without cleanup.
// While an error is pending every operator returns at once with its neutral result (nullptr, or
// 1.0 for the products and norms that return numbers).
#pragma once

#include "matrix.h"
#include "qmatrix.h"
#include "vector.h"

// Assignments into a normal vector; they return it.
QUAV_SOLVER_API Vector* Asgn_VV(Vector* V1, Vector* V2);
QUAV_SOLVER_API Vector* AddAsgn_VV(Vector* V1, Vector* V2);
QUAV_SOLVER_API Vector* SubAsgn_VV(Vector* V1, Vector* V2);
QUAV_SOLVER_API Vector* MulAsgn_VS(Vector* V, double S);

// Result vectors and views.
QUAV_SOLVER_API Vector* Add_VV(Vector* V1, Vector* V2);
QUAV_SOLVER_API Vector* Sub_VV(Vector* V1, Vector* V2);
QUAV_SOLVER_API Vector* Mul_SV(double S, Vector* V);
QUAV_SOLVER_API Matrix* Mul_SM(double S, Matrix* M);
QUAV_SOLVER_API QMatrix* Mul_SQ(double S, QMatrix* Q);
QUAV_SOLVER_API QMatrix* Add_QQ(QMatrix* Q1, QMatrix* Q2);
QUAV_SOLVER_API QMatrix* Sub_QQ(QMatrix* Q1, QMatrix* Q2);
QUAV_SOLVER_API Matrix* Transp_M(Matrix* M);
QUAV_SOLVER_API QMatrix* Transp_Q(QMatrix* Q);
QUAV_SOLVER_API QMatrix* Diag_Q(QMatrix* Q);
QUAV_SOLVER_API QMatrix* Upper_Q(QMatrix* Q);
QUAV_SOLVER_API QMatrix* Lower_Q(QMatrix* Q);

// Numbers.
QUAV_SOLVER_API double Mul_VV(Vector* V1, Vector* V2);
QUAV_SOLVER_API double l1Norm_V(Vector* V);
QUAV_SOLVER_API double l2Norm_V(Vector* V);
QUAV_SOLVER_API double MaxNorm_V(Vector* V);

// Products with a vector; MulInv_QV solves with a diagonal or triangular-plus-diagonal view.
QUAV_SOLVER_API Vector* Mul_MV(Matrix* M, Vector* V);
QUAV_SOLVER_API Vector* Mul_QV(QMatrix* Q, Vector* V);
QUAV_SOLVER_API Vector* MulInv_QV(QMatrix* Q, Vector* V);

// Removes from a normal vector its component along the matrix's right (left) null space.
QUAV_SOLVER_API Vector* OrthoRightKer_VQ(Vector* V, QMatrix* Q);
QUAV_SOLVER_API Vector* OrthoLeftKer_VQ(Vector* V, QMatrix* Q);
