// Where the integrator's time goes: seconds and counts of its costly phases, summed over the
// process's life. The benchmark reads them to show which phase grows with the problem; nothing in
// the library depends on them.
#pragma once

#include <chrono>
#include <cstdint>

#include "packed_ints.h"

namespace quav::ode {

struct SolverProfile {
  double structure = 0;  // finding the structure through jac (once per problem start)
  double ordering = 0;   // minimum-degree ordering
  double symbolic = 0;   // symbolic factorisation
  double jacobian = 0;   // Jacobian evaluations: jac over every column, P formed
  double numeric = 0;    // numeric factorisations of P
  double solves = 0;     // solves with the factors (one per corrector iteration)
  double rhs = 0;        // right-hand sides, timed by a caller that reports them
  std::int64_t orderings = 0, factorisations = 0, solveCount = 0, rhsCount = 0;
  double flops = 0;  // floating-point operations of the numeric factorisations counted
  // Operations of one numeric factorisation of the current structure (with its solve).
  double flopsPerFactorisation = 0;
};

SolverProfile& solverProfile();

// Adds the time from its construction to its end to one of the profile's fields.
class ProfileTimer {
 public:
  explicit ProfileTimer(double& total) : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~ProfileTimer() { stop(); }
  ProfileTimer(const ProfileTimer&) = delete;
  ProfileTimer& operator=(const ProfileTimer&) = delete;

  // Adds the time so far; the timer then adds nothing more.
  void stop() {
    if (!running_) return;
    total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    running_ = false;
  }

 private:
  double& total_;
  std::chrono::steady_clock::time_point start_;
  bool running_ = true;
};

// The operations of one numeric factorisation (cdrv path 2) over the symbolic factors at isp
// (cdrv's layout): for each pivot k, a multiply-add per entry of row k of U for each entry of
// column k of L, the scaling of row k of U, the reciprocal, and the forward and back substitution.
double factorisationFlops(int n, IntView isp);

}  // namespace quav::ode
