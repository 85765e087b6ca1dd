// The integrator's step core: one step (stode), the method coefficients (cfode), the Newton matrix
// and its solve (prjs, slss), interpolation of the history (intdy), error weights (ewset) and the
// weighted root-mean-square norm (vnorm). State lives in LS0001 and LSS001.
#pragma once

#include "packed_ints.h"
#include "sodint.h"

namespace quav::ode {

// Coefficients of the method (1 Adams, 2 backward differentiation): elco holds 13 values per order
// (l0 … l12 of order q at elco[13(q-1) + i]), tesco 3 per order (t1, t2, t3 of order q at
// tesco[3(q-1) + k-1]).
void cfode(int meth, double* elco, double* tesco);

// ewt(i) = rtol·|ycur(i)| + atol, rtol and atol scalars or arrays by itol (1 both scalar, 2 atol an
// array, 3 rtol an array, 4 both arrays, anything else as 1).
void ewset(int n, int itol, const double* rtol, const double* atol, const double* ycur, double* ewt);

// √(Σ (v(i)·w(i))² / n).
double vnorm(int n, const double* v, const double* w);

// The k-th derivative of the interpolating polynomial of the history yh (row length nyh) at t,
// into dky. iflag: 0, -1 illegal k (message 51), -2 t outside the last step (message 52).
void intdy(double t, int k, const double* yh, int nyh, double* dky, int& iflag);

// Forms and factors the Newton matrix P = I − h·l0·J; LS0001.ierpj: 0, 1 or 2 (recoverable: the step
// is retried smaller) or negative (fatal).
void prjs(int* neq, double* y, const double* yh, int nyh, const double* ewt, double* ftem,
          const double* savf, double* wk, IntView iwk, sodint_f f, sodint_jac jac);

// Overwrites x with the solution of P·z = x; LS0001.iersl: 0, 1 (recoverable) or -1 (fatal).
void slss(double* wk, IntView iwk, double* x, double* tem);

// One step. LS0001.jstart: 0 first step, > 0 next step, -1 options changed, -2 h changed by the
// driver. LS0001.kflag on return: 0 step taken, -1 error test failed repeatedly or with |h| = hmin,
// -2 corrector failed repeatedly or with |h| = hmin, -3 fatal error of the matrix routines.
void stode(int* neq, double* y, double* yh, int nyh, double* ewt, double* savf, double* acor,
           double* wm, int* iwm, sodint_f f, sodint_jac jac, sodint_pjac pjac, sodint_slvs slvs);

}  // namespace quav::ode
