// The sparse direct solver: rows reordered (nroc), symbolic LDU factorisation (nsfc), numeric
// factorisation and solve (nnfc), solves with the factors (nnsc) and their transpose (nntc), all
// driven by cdrv over one work space of doubles that also holds ints.
//
// The matrix M of order n is held by rows (ia: n+1 row starts, ja: column indices, a: values); the
// integrator hands over the columns of its Newton matrix, so M is that matrix's transpose. With the
// row permutation r and the column permutation c (inverse ic), row k of the permuted matrix A is row
// r(k) of M with its columns renumbered by ic. A = L·D·U: U unit upper, stored by rows; the lower
// factor L·D by columns (its diagonal, the pivots, as their reciprocals in d). Each factor has a start
// array (n+1), a compressed index list and a start-into-the-list array (n), so that successive lists
// may share a common tail; the start-into-the-list entry of the last column (row), which is always
// empty, holds the length of the compressed list.
//
// Error flags (k a row of the permuted matrix unless said otherwise):
//   n+k   row k is empty (nsfc), or row k of M holds a column twice (nroc)
//   2n+k  row k holds a column twice (nsfc)
//   3n+k  the index list of L overflows at row k      6n+k  that of U overflows at row k
//   5n+k  null pivot: the structure of row k leaves no diagonal
//   4n+1  no room for the values of L    7n+1  no room for the values of U
//   8n+k  zero pivot at row k
//   10n+1 work space too small (cdrv)    11n+1 illegal path (arrays untouched)
#pragma once

#include <cstdint>

#include "packed_ints.h"

namespace quav::ode {

// Path 1: reorder, factor symbolically and numerically, solve M·z = b; 2: factor numerically and
// solve (symbolic factors present); 3: solve M·z = b; 4: solve Mᵀ·z = b; 5: symbolic factorisation
// only. nsp is the work-space length in doubles; isp must start at or before rsp in the same
// storage. esp receives the doubles left free. b and z may be the same array.
void cdrv(int n, IntView r, IntView c, IntView ic, IntView ia, IntView ja, double* a, const double* b,
          double* z, int nsp, IntView isp, double* rsp, int& esp, int path, int& flag);

// Sorts the column indices of each row of M into increasing order of ic, the values moving with
// them. Scratch: jar (n ints), ar (n doubles), p (n+1 ints).
void nroc(int n, IntView ic, IntView ia, IntView ja, double* a, IntView jar, double* ar, IntView p,
          int& flag);

// Symbolic factorisation. jlmax and jumax hold the room of the two index lists on entry and their
// used lengths on return. Scratch: q (n+1), ira, jra, irac, irl, jrl, iral, jral (n each). Rows of M
// need not be sorted; sorted ones are walked faster.
void nsfc(int n, IntView r, IntView ic, IntView ia, IntView ja, int& jlmax, IntView il, IntView jl,
          IntView ijl, int& jumax, IntView iu, IntView ju, IntView iju, IntView q, IntView ira,
          IntView jra, IntView irac, IntView irl, IntView jrl, IntView iral, IntView jral, int& flag);

// Numeric factorisation of the structure nsfc left, then the solve of M·z = b. lmax and umax are
// the room for the values of L and U. Scratch: row, tmp (n doubles), irl, jrl (n ints).
void nnfc(int n, IntView r, IntView c, IntView ic, IntView ia, IntView ja, const double* a, double* z,
          const double* b, std::int64_t lmax, IntView il, IntView jl, IntView ijl, double* l,
          double* d, std::int64_t umax, IntView iu, IntView ju, IntView iju, double* u, double* row,
          double* tmp, IntView irl, IntView jrl, int& flag);

// Solves M·z = b (nnsc) or Mᵀ·z = b (nntc) with the factors. Scratch: tmp (n doubles).
void nnsc(int n, IntView r, IntView c, IntView il, IntView jl, IntView ijl, const double* l,
          const double* d, IntView iu, IntView ju, IntView iju, const double* u, double* z,
          const double* b, double* tmp);
void nntc(int n, IntView r, IntView c, IntView il, IntView jl, IntView ijl, const double* l,
          const double* d, IntView iu, IntView ju, IntView iju, const double* u, double* z,
          const double* b, double* tmp);

}  // namespace quav::ode
