// Error weights (ewset), the weighted norm (vnorm) and interpolation of the history (intdy).
#include <cmath>
#include <cstddef>

#include "messages.h"
#include "step_core.h"

namespace quav::ode {

void ewset(int n, int itol, const double* rtol, const double* atol, const double* ycur, double* ewt) {
  const bool rtol_array = itol == 3 || itol == 4, atol_array = itol == 2 || itol == 4;
  for (int i = 0; i < n; ++i)
    ewt[i] = rtol[rtol_array ? i : 0] * std::fabs(ycur[i]) + atol[atol_array ? i : 0];
}

double vnorm(int n, const double* v, const double* w) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += (v[i] * w[i]) * (v[i] * w[i]);
  return std::sqrt(sum / n);
}

// Horner's rule from the highest column down: the result is h^-k Σ_{j=k..q} z_j·j!/(j-k)!·s^(j-k),
// s = (t − tcur)/h. t may lie on either side of tcur, as the last step ran forward or backward.
void intdy(double t, int k, const double* yh, int nyh, double* dky, int& iflag) {
  const auto& ls = LS0001;
  iflag = 0;
  if (k < 0 || k > ls.nq) {
    issue("intdy--  k (=i1) illegal      ", 51, 1, k);
    iflag = -1;
    return;
  }
  // The far end of the last step, widened by a few roundoffs away from tcur, whichever way the
  // step ran (for a forward step at positive times this is tcur − hu − 100·u·(tcur + hu)).
  const double margin = 100 * ls.uround * (std::fabs(ls.tn) + std::fabs(ls.hu));
  const double tp = ls.tn - ls.hu - std::copysign(margin, ls.hu);
  if ((t - tp) * (t - ls.tn) > 0) {
    issue("intdy--  t (=r1) illegal      ", 52, 0, 0, 0, 1, t);
    issue("      t not in interval tcur - hu (= r1) to tcur (=r2)      ", 52, 0, 0, 0, 2, tp, ls.tn);
    iflag = -2;
    return;
  }
  const int n = ls.n, q = ls.nq;
  const double s = (t - ls.tn) / ls.h;
  auto falling = [k](int j) {  // j!/(j-k)!
    double c = 1;
    for (int jj = j - k + 1; jj <= j; ++jj) c *= jj;
    return c;
  };
  const double* zq = yh + static_cast<std::ptrdiff_t>(q) * nyh;
  const double cq = falling(q);
  for (int i = 0; i < n; ++i) dky[i] = cq * zq[i];
  for (int j = q - 1; j >= k; --j) {
    const double* zj = yh + static_cast<std::ptrdiff_t>(j) * nyh;
    const double c = falling(j);
    for (int i = 0; i < n; ++i) dky[i] = c * zj[i] + s * dky[i];
  }
  if (k == 0) return;
  const double r = std::pow(ls.h, -k);
  for (int i = 0; i < n; ++i) dky[i] *= r;
}

}  // namespace quav::ode
