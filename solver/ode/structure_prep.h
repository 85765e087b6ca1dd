// Preparation of the sparse Newton matrix before the first step of a problem: the structure of the
// Jacobian, its column groups, the minimum-degree order and the symbolic factorisation, all laid out
// in the matrix work space at the start of rwork (iprep, prep), with the helpers jgroup, cntnzu and
// adjlr.
#pragma once

#include "packed_ints.h"
#include "sodint.h"

namespace quav::ode {

// Runs prep on the driver's arrays, then moves the history (and the arrays after it) down to the
// end of the matrix space actually used. ipflag: 0 or prep's error code.
void iprep(int* neq, double* y, double* rwork, IntView ia, IntView ja, int& ipflag, sodint_f f,
           sodint_jac jac);

// The structure preparation proper. wk is the matrix work space (LSS001.lenwk doubles), iwk the
// same storage as ints. ftem is needed only for a structure found by calling f; ia and ja only for
// a structure given by the caller. Error codes: -1 no room for the structure, -2 for the column
// groups (or jgroup failed), -3 for the ordering, -4 the ordering failed otherwise, -5 no room for
// the symbolic factorisation, -6 it failed otherwise. LSS001.lreq receives the space needed.
void prep(int* neq, double* y, const double* yh, double* savf, const double* ewt, double* ftem,
          IntView ia, IntView ja, double* wk, IntView iwk, int& ipper, sodint_f f, sodint_jac jac);

// Groups the columns of a structure (column starts ia, row list ja) so that no two columns of a
// group share a row: ngrp groups, group g holding jgp(igp(g)) … jgp(igp(g+1)-1). Scratch: incl,
// jdone (n each). ier = 1 when more than maxg groups would be needed.
void jgroup(int n, IntView ia, IntView ja, int maxg, int& ngrp, IntView igp, IntView jgp,
            IntView incl, IntView jdone, int& ier);

// The number of non-zeros in the strict upper triangle of M + Mᵀ, M the structure given by rows.
int cntnzu(int n, IntView ia, IntView ja);

// The extra storage the sparse solver needs with one int to a double, from its integer space.
int adjlr(int n, IntView isp);

}  // namespace quav::ode
