// The process-wide profile of the integrator's phases, and the operation count of a factorisation.
#include "solver_profile.h"

namespace quav::ode {

SolverProfile& solverProfile() {
  static SolverProfile profile;
  return profile;
}

double factorisationFlops(int n, IntView isp) {
  // cdrv's integer layout: L starts (n+1) at 1, L list starts (n), then U starts (n+1).
  const IntView il = isp, iu = isp.from(2 * static_cast<std::int64_t>(n) + 2);
  double flops = 0;
  for (int k = 1; k <= n; ++k) {
    const double lower = il(k + 1) - il(k), upper = iu(k + 1) - iu(k);
    flops += lower * (2 * upper + 2) + 3 * upper + 2;
  }
  return flops;
}

}  // namespace quav::ode
