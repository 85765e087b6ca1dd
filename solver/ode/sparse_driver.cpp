// cdrv: the sparse direct solver's driver, which lays out the work space and runs the reordering,
// the symbolic and numeric factorisations and the solves by path.
#include <algorithm>

#include "sparse_lu.h"

namespace quav::ode {
namespace {

bool is_identity(int n, IntView c) {
  for (int i = 1; i <= n; ++i)
    if (c(i) != i) return false;
  return true;
}

}  // namespace

// Work space, in ints from the start of isp: L starts (n+1), L list starts (n), U starts (n+1),
// U list starts (n), two scratch arrays (n each), then the L index list. For the symbolic
// factorisation the room after it is split: half to the L index list, then the scratch of nsfc
// (n+1 and 5n) and the U index list in the rest; the U list then moves down to follow the L list.
// Doubles (from rsp, the first one past both index lists): the values of L, then D (n), then the
// values of U, and at the very end two scratch arrays of n doubles.
void cdrv(int n, IntView r, IntView c, IntView ic, IntView ia, IntView ja, double* a, const double* b,
          double* z, int nsp, IntView isp, double* rsp, int& esp, int path, int& flag) {
  if (path < 1 || path > 5) {
    flag = 11 * n + 1;
    return;
  }
  if (n < 1) {
    esp = nsp;
    flag = 0;
    return;
  }
  using i64 = std::int64_t;
  const i64 ints = kIntsPerDouble * std::min<i64>(nsp, kMaxWorkDoubles);
  const i64 il = 1, ijl = il + (n + 1), iu = ijl + n, iju = iu + (n + 1), irl = iju + n,
            jrl = irl + n, jl = jrl + n;

  if (path == 1 || path == 5) {
    const i64 max = (ints + 1 - jl) - (n + 1) - 5 * static_cast<i64>(n);
    const i64 jlmax = max / 2;
    const i64 q = jl + jlmax, ira = q + (n + 1), jra = ira + n, irac = jra + n, iral = irac + n,
              jral = iral + n, jutmp = jral + n;
    const i64 jumax = ints + 1 - jutmp;
    esp = clamp_int(max / kIntsPerDouble);
    if (jlmax <= 0 || jumax <= 0) {
      flag = 10 * n + 1;
      return;
    }
    if (!is_identity(n, c)) {
      nroc(n, ic, ia, ja, a, isp.from(il), rsp + (nsp - n), isp.from(iu), flag);
      if (flag != 0) return;
    }
    int jlm = static_cast<int>(jlmax), jum = static_cast<int>(jumax);
    nsfc(n, r, ic, ia, ja, jlm, isp.from(il), isp.from(jl), isp.from(ijl), jum, isp.from(iu),
         isp.from(jutmp), isp.from(iju), isp.from(q), isp.from(ira), isp.from(jra), isp.from(irac),
         isp.from(irl), isp.from(jrl), isp.from(iral), isp.from(jral), flag);
    if (flag != 0) return;
    const i64 ju = jl + jlm;
    for (i64 j = 0; j < jum; ++j) isp.set(ju + j, isp(jutmp + j));
  }

  const i64 jlused = isp(ijl + n - 1), juused = isp(iju + n - 1);
  const i64 ju = jl + jlused;
  const i64 l = (ju + juused - 2 + kIntsPerDouble) / kIntsPerDouble + 1;
  const i64 lmax = isp(il + n) - 1;
  const i64 d = l + lmax, u = d + n;
  const i64 row = static_cast<i64>(nsp) + 1 - n, tmp = row - n;
  const i64 umax = tmp - u;
  esp = clamp_int(umax - (isp(iu + n) - 1));

  if (path == 1 || path == 2) {
    if (umax < 0) {
      flag = 10 * n + 1;
      return;
    }
    nnfc(n, r, c, ic, ia, ja, a, z, b, lmax, isp.from(il), isp.from(jl), isp.from(ijl),
         rsp + (l - 1), rsp + (d - 1), umax, isp.from(iu), isp.from(ju), isp.from(iju),
         rsp + (u - 1), rsp + (row - 1), rsp + (tmp - 1), isp.from(irl), isp.from(jrl), flag);
    if (flag != 0) return;
  }
  if (path == 3)
    nnsc(n, r, c, isp.from(il), isp.from(jl), isp.from(ijl), rsp + (l - 1), rsp + (d - 1),
         isp.from(iu), isp.from(ju), isp.from(iju), rsp + (u - 1), z, b, rsp + (tmp - 1));
  if (path == 4)
    nntc(n, r, c, isp.from(il), isp.from(jl), isp.from(ijl), rsp + (l - 1), rsp + (d - 1),
         isp.from(iu), isp.from(ju), isp.from(iju), rsp + (u - 1), z, b, rsp + (tmp - 1));
  flag = 0;
}

}  // namespace quav::ode
