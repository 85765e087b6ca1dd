// odrv: the ordering driver (minimum-degree ordering and symmetric reordering), and sro, the
// symmetric reordering of a matrix stored by its upper triangle.
#include <cstdint>
#include <utility>

#include "ordering.h"

namespace quav::ode {

void odrv(int n, IntView ia, IntView ja, double* a, IntView p, IntView ip, int nsp, IntView isp,
          int path, int& flag) {
  if (path < 1 || path > 5) {
    flag = 11 * n + 1;
    return;
  }
  if (path == 1 || path == 2 || path == 4) {
    // isp: the degree-list heads (n), then the node lists v and l (max each).
    const int max = (nsp - n) / 2;
    if (max < n) {
      flag = 10 * n + 1;
      return;
    }
    const int head = 1, v = head + n, l = v + max;
    md(n, ia, ja, max, isp.from(v), isp.from(l), isp.from(head), p, ip, flag);
    if (flag != 0) return;
  }
  if (path >= 2) {
    const std::int64_t entries = ia(n + 1) - 1;
    if (static_cast<std::int64_t>(n) + entries > nsp) {
      flag = 10 * n + 1;
      return;
    }
    sro(n, ip, ia, ja, a, isp, isp.from(n + 1), path >= 4);
  }
  flag = 0;
}

void sro(int n, IntView ip, IntView ia, IntView ja, double* a, IntView q, IntView r, bool dflag) {
  for (int i = 1; i <= n; ++i) q.set(i, 0);
  // Each entry's new row (the smaller of its two new indices) in r, its new column in ja.
  for (int i = 1; i <= n; ++i) {
    for (int j = ia(i); j < ia(i + 1); ++j) {
      int row = ip(i), col = ip(ja(j));
      if (row > col) std::swap(row, col);
      r.set(j, row);
      ja.set(j, col);
      q.set(row, q(row) + 1);
    }
  }
  const int entries = ia(n + 1) - 1;
  ia.set(1, 1);
  for (int i = 1; i <= n; ++i) {
    ia.set(i + 1, ia(i) + q(i));
    q.set(i, ia(i));
  }
  // r(j) becomes the entry's final place; the entries then move there along their cycles.
  for (int j = 1; j <= entries; ++j) {
    const int row = r(j);
    r.set(j, q(row));
    q.set(row, q(row) + 1);
  }
  for (int j = 1; j <= entries; ++j) {
    while (r(j) != j) {
      const int t = r(j);
      const int jaj = ja(j);
      ja.set(j, ja(t));
      ja.set(t, jaj);
      std::swap(a[j - 1], a[t - 1]);
      r.set(j, r(t));
      r.set(t, t);
    }
  }
  if (!dflag) return;
  for (int i = 1; i <= n; ++i) {
    const int first = ia(i);
    for (int j = first; j < ia(i + 1); ++j) {
      if (ja(j) != i) continue;
      const int jaj = ja(j);
      ja.set(j, ja(first));
      ja.set(first, jaj);
      std::swap(a[j - 1], a[first - 1]);
      break;
    }
  }
}

}  // namespace quav::ode
