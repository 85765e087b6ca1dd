// Helpers of the structure preparation: column groups for difference Jacobians (jgroup), the
// size of the symmetrised structure (cntnzu) and the storage adjustment for one int to a double
// (adjlr).
#include <algorithm>
#include <cstdint>

#include "structure_prep.h"

namespace quav::ode {

// The greedy grouping of Curtis, Powell and Reid: each group scans the undone columns in order and
// takes every one none of whose rows the group covers yet.
void jgroup(int n, IntView ia, IntView ja, int maxg, int& ngrp, IntView igp, IntView jgp,
            IntView incl, IntView jdone, int& ier) {
  ier = 0;
  for (int j = 1; j <= n; ++j) jdone.set(j, 0);
  int ncol = 1;
  for (int ng = 1; ng <= maxg; ++ng) {
    igp.set(ng, ncol);
    for (int i = 1; i <= n; ++i) incl.set(i, 0);
    for (int j = 1; j <= n; ++j) {
      if (jdone(j) == 1) continue;
      const int kmin = ia(j), kmax = ia(j + 1) - 1;
      bool free_rows = true;
      for (int k = kmin; k <= kmax && free_rows; ++k) free_rows = incl(ja(k)) == 0;
      if (!free_rows) continue;
      jgp.set(ncol++, j);
      jdone.set(j, 1);
      for (int k = kmin; k <= kmax; ++k) incl.set(ja(k), 1);
    }
    if (ncol == igp(ng)) {
      ngrp = ng - 1;
      return;
    }
  }
  if (ncol <= n) {
    ier = 1;
    return;
  }
  ngrp = maxg;
  igp.set(maxg + 1, ncol);
}

int cntnzu(int n, IntView ia, IntView ja) {
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    for (int k = ia(i); k < ia(i + 1); ++k) {
      const int j = ja(k);
      if (j > i) {
        ++count;
      } else if (j < i) {
        bool mirrored = false;
        for (int m = ia(j); m < ia(j + 1) && !mirrored; ++m) mirrored = ja(m) == i;
        if (!mirrored) ++count;
      }
    }
  }
  return count;
}

// The sparse solver's integer space starts with the L starts (n+1), the L list starts (n), the U
// starts (n+1) and the U list starts (n); the list lengths sit in the last list-start entries.
int adjlr(int n, IntView isp) {
  using i64 = std::int64_t;
  const i64 ip = 2 * static_cast<i64>(n) + 1;  // the last L list start; the U starts follow it
  const i64 jlmax = isp(ip), jumax = isp(2 * ip);
  const i64 nzlu = isp(n + 1) - isp(1) + isp(ip + n + 1) - isp(ip + 1);
  const i64 need = 12 * static_cast<i64>(n) + 3 + 2 * std::max(jlmax, jumax);
  const i64 have = 9 * static_cast<i64>(n) + 2 + jlmax + jumax + nzlu;
  return static_cast<int>(std::clamp<i64>(need - have, 0, INT32_MAX));
}

}  // namespace quav::ode
