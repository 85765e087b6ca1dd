// The dynamic solve of one output interval (solve_c): checks the problem and the host's objects,
// integrates dm/dt = J·m + s from t to tout with sodint, starting afresh from the values given, and
// says what the host receives.
#pragma once

#include <cstdint>
#include <string>

#include "jacSources/bridge_status.h"

namespace quav_dynamic {

// The length the host's array reports when there is no array.
constexpr std::int64_t NoArray = -1;
// What solve_c returns when the integration ended short of tout without an error.
constexpr int EndedShortOfTout = -101;

struct IntervalOutcome {
  // A failure of the bridge's own checks (y untouched), a linear-algebra error left pending, or the
  // integrator's failure with its text.
  quav_bridge::BridgeStatus status;
  int result = 0;          // what solve_c returns: the integrator's istate, or EndedShortOfTout
  bool copyBack = false;   // the values now in y are for the host
  int neq = 0;             // how many values of y the problem holds
};

// Integrates the problem behind handle from t to tout. y holds yLength values (NoArray for no
// array), of which the first neq are the masses at t on entry and, when copyBack is set, at the time
// reached on return. The text of an integrator failure is also left in finalErrorMessage.
IntervalOutcome solveInterval(std::int64_t handle, double t, double tout, double* y, std::int64_t yLength);

// The exception text for a negative istate: the failure's text and, when messages were collected,
// two blanks and the messages; at most FinalErrorMessageLength - 1 characters.
std::string failureText(int istate, const char* messages);

}  // namespace quav_dynamic
