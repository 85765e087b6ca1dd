// The steady-state solve: the compartment masses m with J·m + s = 0, found by forward SOR on the
// compartments that have a non-zero diagonal; the others (no transfer out) receive 0.0.
#pragma once

#include <cstdint>

#include "bridge_status.h"
#include "work_objects.h"

namespace quav_bridge {

// The length the host's result array reports when there is no array.
constexpr int64_t NoResultArray = -1;

struct SteadyStateSolution {
  int64_t kept = 0;             // compartments with a non-zero diagonal
  WorkArray<double> masses;     // one per compartment of the Jacobian, in the host's order
};

// Solves with the live Jacobian and source behind the two handles. resultLength is the element
// count of the array the masses are to go to (NoResultArray for none); it must hold every
// compartment. accuracy is the relative residual asked for (it stays in force for later solves),
// maxIter the most SOR updates allowed, omega the relaxation factor. On failure the solution is
// left as it was.
BridgeStatus solveSteadyState(int64_t jacobian, int64_t source, double accuracy, int maxIter, double omega,
                              int64_t resultLength, SteadyStateSolution& solution);

}  // namespace quav_bridge
