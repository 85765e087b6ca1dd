// Numbers of the sparse LDU factors: the numeric factorisation with its solve (nnfc) and the solves
// with the factors (nnsc) and their transpose (nntc).
#include "sparse_lu.h"

namespace quav::ode {
namespace {

// Position in the compressed index list of entry p (p between start(k) and start(k+1)-1) of column
// (row) k.
inline std::int64_t list_position(IntView start, IntView list_start, int k, std::int64_t p) {
  return list_start(k) + p - start(k);
}

// Back substitution with U (unit upper, by rows) in tmp, then the unknowns put back in the order of
// the column permutation c.
void solve_upper(int n, IntView c, IntView iu, IntView ju, IntView iju, const double* u, double* z,
                 double* tmp) {
  for (int k = n; k >= 1; --k) {
    double s = tmp[k - 1];
    const int jmin = iu(k), jmax = iu(k + 1) - 1;
    const std::int64_t shift = iju(k) - jmin;
    for (int j = jmin; j <= jmax; ++j) s -= u[j - 1] * tmp[ju(shift + j) - 1];
    tmp[k - 1] = s;
  }
  for (int k = 1; k <= n; ++k) z[c(k) - 1] = tmp[k - 1];
}

}  // namespace

// Row by row: row k of the permuted matrix is scattered into `row`, reduced by the rows of U of the
// columns of L that hold an entry in row k (in increasing order), and gathered into its column
// entries of L·D, its pivot and its row of U. The columns of L are reached row by row through
// buckets in jrl kept in decreasing order (so that columns arriving in increasing order go to the
// head); irl(i) is the position of column i's entry for the current row.
void nnfc(int n, IntView r, IntView c, IntView ic, IntView ia, IntView ja, const double* a, double* z,
          const double* b, std::int64_t lmax, IntView il, IntView jl, IntView ijl, double* l,
          double* d, std::int64_t umax, IntView iu, IntView ju, IntView iju, double* u, double* row,
          double* tmp, IntView irl, IntView jrl, int& flag) {
  if (il(n + 1) - 1 > lmax) {
    flag = 4 * n + 1;
    return;
  }
  if (iu(n + 1) - 1 > umax) {
    flag = 7 * n + 1;
    return;
  }
  auto push_decreasing = [&](int i, int m) {
    int j = m;
    while (jrl(j) > i) j = jrl(j);
    jrl.set(i, jrl(j));
    jrl.set(j, i);
  };
  for (int k = 1; k <= n; ++k) {
    irl.set(k, il(k));
    jrl.set(k, 0);
  }
  for (int k = 1; k <= n; ++k) {
    // The columns of L with an entry in row k, reversed into increasing order.
    int first = 0;
    for (int i = jrl(k), next; i != 0; i = next) {
      next = jrl(i);
      jrl.set(i, first);
      first = i;
    }
    for (int i = first; i != 0; i = jrl(i)) row[i - 1] = 0;
    const int jmin = iu(k), jmax = iu(k + 1) - 1;
    for (int j = jmin; j <= jmax; ++j) row[ju(list_position(iu, iju, k, j)) - 1] = 0;
    row[k - 1] = 0;
    const int rk = r(k);
    for (int j = ia(rk); j < ia(rk + 1); ++j) row[ic(ja(j)) - 1] = a[j - 1];

    double sum = b[rk - 1];
    for (int i = first, next; i != 0; i = next) {
      next = jrl(i);
      const double lki = row[i - 1];
      l[irl(i) - 1] = lki;
      sum -= lki * tmp[i - 1];
      const int imin = iu(i), imax = iu(i + 1) - 1;
      const std::int64_t shift = iju(i) - imin;
      for (int j = imin; j <= imax; ++j) row[ju(shift + j) - 1] -= lki * u[j - 1];
      // Column i of L moves on to its next row.
      const int p = irl(i) + 1;
      if (p < il(i + 1)) {
        irl.set(i, p);
        push_decreasing(i, jl(list_position(il, ijl, i, p)));
      }
    }
    if (row[k - 1] == 0) {
      flag = 8 * n + k;
      return;
    }
    const double dk = 1 / row[k - 1];
    d[k - 1] = dk;
    tmp[k - 1] = sum * dk;
    for (int j = jmin; j <= jmax; ++j) u[j - 1] = row[ju(list_position(iu, iju, k, j)) - 1] * dk;
    if (il(k) < il(k + 1)) push_decreasing(k, jl(ijl(k)));
  }
  solve_upper(n, c, iu, ju, iju, u, z, tmp);
  flag = 0;
}

void nnsc(int n, IntView r, IntView c, IntView il, IntView jl, IntView ijl, const double* l,
          const double* d, IntView iu, IntView ju, IntView iju, const double* u, double* z,
          const double* b, double* tmp) {
  for (int k = 1; k <= n; ++k) tmp[k - 1] = b[r(k) - 1];
  // Forward with L·D, column by column.
  for (int k = 1; k <= n; ++k) {
    const double yk = tmp[k - 1] * d[k - 1];
    tmp[k - 1] = yk;
    const int jmin = il(k), jmax = il(k + 1) - 1;
    const std::int64_t shift = ijl(k) - jmin;
    for (int j = jmin; j <= jmax; ++j) tmp[jl(shift + j) - 1] -= l[j - 1] * yk;
  }
  solve_upper(n, c, iu, ju, iju, u, z, tmp);
}

void nntc(int n, IntView r, IntView c, IntView il, IntView jl, IntView ijl, const double* l,
          const double* d, IntView iu, IntView ju, IntView iju, const double* u, double* z,
          const double* b, double* tmp) {
  for (int k = 1; k <= n; ++k) tmp[k - 1] = b[c(k) - 1];
  // Forward with Uᵀ: row k of U pushes into the later unknowns.
  for (int k = 1; k <= n; ++k) {
    const double vk = tmp[k - 1];
    const int jmin = iu(k), jmax = iu(k + 1) - 1;
    const std::int64_t shift = iju(k) - jmin;
    for (int j = jmin; j <= jmax; ++j) tmp[ju(shift + j) - 1] -= u[j - 1] * vk;
  }
  // Backward with (L·D)ᵀ: column k of L gathers the later unknowns.
  for (int k = n; k >= 1; --k) {
    double s = tmp[k - 1];
    const int jmin = il(k), jmax = il(k + 1) - 1;
    const std::int64_t shift = ijl(k) - jmin;
    for (int j = jmin; j <= jmax; ++j) s -= l[j - 1] * tmp[jl(shift + j) - 1];
    tmp[k - 1] = s * d[k - 1];
  }
  for (int k = 1; k <= n; ++k) z[r(k) - 1] = tmp[k - 1];
}

}  // namespace quav::ode
