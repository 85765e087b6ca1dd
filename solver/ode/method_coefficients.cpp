// cfode: the coefficients of the fixed-leading-coefficient Nordsieck methods, Adams (orders 1 to
// 12) and backward differentiation (orders 1 to 5), with the error-test constants of each order.
#include "step_core.h"

namespace quav::ode {

void cfode(int meth, double* elco, double* tesco) {
  auto el = [elco](int i, int q) -> double& { return elco[13 * (q - 1) + i]; };        // l_i(q)
  auto ts = [tesco](int k, int q) -> double& { return tesco[3 * (q - 1) + k - 1]; };  // t_k(q)
  // pc: coefficients of rising powers of the product polynomial p(x) of the current order.
  double pc[13] = {1};

  if (meth == 2) {
    // p(x) = (x+1)(x+2)…(x+q); l_i = c(i+1)/c2.
    double rq1fac = 1;  // 1/(q-1)!
    for (int q = 1; q <= 5; ++q) {
      pc[q] = 0;
      for (int i = q; i >= 1; --i) pc[i] = pc[i - 1] + q * pc[i];
      pc[0] = q * pc[0];
      for (int i = 0; i <= q; ++i) el(i, q) = pc[i] / pc[1];
      el(1, q) = 1;
      ts(1, q) = rq1fac;
      ts(2, q) = (q + 1) / el(0, q);
      ts(3, q) = (q + 2) / el(0, q);
      rq1fac /= q;
    }
    return;
  }

  // Adams: p(x) = (x+1)…(x+q-1); l0 = ∫p/(q-1)!, γ = |∫x·p|/q! (integrals over [-1, 0]). x·p is
  // negative on (-1, 0), so its integral is taken negated: the error constants must be positive for
  // the error test to mean anything.
  el(0, 1) = 1;
  el(1, 1) = 1;
  ts(1, 1) = 0;
  ts(2, 1) = 2;
  ts(1, 2) = 1;
  ts(3, 12) = 0;
  double rqfac = 1;  // 1/q!
  for (int q = 2; q <= 12; ++q) {
    const double rq1fac = rqfac;
    rqfac /= q;
    const int m = q - 1;
    pc[m] = 0;
    for (int i = m; i >= 1; --i) pc[i] = pc[i - 1] + m * pc[i];
    pc[0] = m * pc[0];
    double pint = pc[0], xpin = pc[0] / 2, tsign = 1;
    for (int i = 2; i <= q; ++i) {
      tsign = -tsign;
      pint += tsign * pc[i - 1] / i;
      xpin += tsign * pc[i - 1] / (i + 1);
    }
    el(0, q) = pint * rq1fac;
    el(1, q) = 1;
    for (int i = 2; i <= q; ++i) el(i, q) = rq1fac * pc[i - 1] / i;
    const double ragq = 1 / (rqfac * xpin);
    ts(2, q) = ragq;
    if (q < 12) ts(1, q + 1) = ragq * rqfac / (q + 1);
    ts(3, q - 1) = ragq;
  }
}

}  // namespace quav::ode
