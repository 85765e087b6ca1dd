// solve_c's core: the checks the host's objects must pass, one integration by sodint from the
// values given, and the result and exception text of its outcome.
#include "sodint_c_solve.h"

#include <cstdio>

#include "jacSources/host_handles.h"
#include "sodint.h"
#include "sodint_c.h"
#include "sodint_c_problem.h"
#include "sodint_c_state.h"

namespace quav_dynamic {
namespace {

using quav_bridge::BridgeStatus;

const char* const Operation = "solve_c";

const char* knownFailure(int istate) {
  switch (istate) {
    case -1: return "Too many iterations were required (SODINT error -1).";
    case -2: return "Too much accuracy was requested for this computer (SODINT error -2).";
    case -3: return "Illegal input was detected (SODINT error -3).";
    case -4: return "Repeated error test failures (SODINT error -4).";
    case -5: return "Repeated convergence test failures (SODINT error -5).";
    case -6: return "SODINT reports that EWT become zero (SODINT error -6).";
    case -7: return "Sparse solver error (SODINT error -7).";
    default: return nullptr;
  }
}

// The host's objects must be live and match the problem's size; nothing is integrated otherwise.
BridgeStatus checkObjects(SolverState& state, std::int64_t yLength) {
  BridgeStatus status;
  QMatrix* J = quav_bridge::liveMatrix(state.jacobian, Operation, status);
  if (J == nullptr) return status;
  Vector* s = quav_bridge::liveVector(state.source, Operation, status);
  if (s == nullptr) return status;
  const long long neq = state.neq;
  if (yLength == NoArray) return BridgeStatus::failure("The array y is null.");
  if (yLength < neq) {
    return BridgeStatus::failuref("The array y has %lld elements, fewer than the %lld equations of the problem.",
                                  static_cast<long long>(yLength), neq);
  }
  if (static_cast<long long>(J->Dim) != neq) {
    return BridgeStatus::failuref("The Jacobian has dimension %lld, not the %lld equations of the problem.",
                                  static_cast<long long>(J->Dim), neq);
  }
  if (static_cast<long long>(s->Dim) != neq) {
    return BridgeStatus::failuref("The source vector has dimension %lld, not the %lld equations of the problem.",
                                  static_cast<long long>(s->Dim), neq);
  }
  state.liveJacobian = J;
  state.liveSource = s;
  return status;
}

// The problem under way while sodint runs: its live objects, the integrator's structure hints and
// currentState, all withdrawn however the integration ends.
class IntervalScope {
 public:
  explicit IntervalScope(SolverState& state)
      : state_(state),
        rows_{state.neq, state.columnStart.data(), state.columnRows.data()},
        hints_(quav::ode::StructureHints{&rows_, &state.prepared}) {
    currentState = &state;
  }
  ~IntervalScope() {
    currentState = nullptr;
    state_.liveJacobian = nullptr;
    state_.liveSource = nullptr;
  }
  IntervalScope(const IntervalScope&) = delete;
  IntervalScope& operator=(const IntervalScope&) = delete;

 private:
  SolverState& state_;
  quav::ode::ColumnRows rows_;
  quav::ode::StructureHintsScope hints_;
};

// The integrator counts, across calls, the calls in a row with tout = t and the illegal inputs in a
// row, and stops the fifth of the one and the sixth of the other. Each host thread is a caller of its
// own (one thread's first such call is no repetition of another's), so each keeps its own counts:
// they are handed to the integrator's common data for the thread's integration and taken back after
// it. A host that calls from one thread sees the integrator's counts unchanged.
struct CallerCounts {
  int repeatedCalls = 0;
  int illegalInputs = 0;
};

thread_local CallerCounts callerCounts;

class CallerCountsScope {
 public:
  CallerCountsScope() {
    LS0001.ntrep = callerCounts.repeatedCalls;
    LS0001.illin = callerCounts.illegalInputs;
  }
  ~CallerCountsScope() {
    callerCounts.repeatedCalls = LS0001.ntrep;
    callerCounts.illegalInputs = LS0001.illin;
  }
  CallerCountsScope(const CallerCountsScope&) = delete;
  CallerCountsScope& operator=(const CallerCountsScope&) = delete;
};

}  // namespace

std::string failureText(int istate, const char* messages) {
  const char* known = knownFailure(istate);
  if (known == nullptr) {
    std::snprintf(finalErrorMessage, sizeof finalErrorMessage, "Unknown SODINT error code %d.  Error: %s", istate,
                  messages);
  } else if (messages[0] == '\0') {
    std::snprintf(finalErrorMessage, sizeof finalErrorMessage, "%s", known);
  } else {
    std::snprintf(finalErrorMessage, sizeof finalErrorMessage, "%s  %s", known, messages);
  }
  return finalErrorMessage;
}

IntervalOutcome solveInterval(std::int64_t handle, double t, double tout, double* y, std::int64_t yLength) {
  IntervalOutcome outcome;
  SolverState* state = liveState(handle, Operation, outcome.status);
  if (state == nullptr) return outcome;
  outcome.neq = state->neq;
  if ((outcome.status = checkObjects(*state, yLength)).failed()) return outcome;
  // Sorted as the layer's product J·y sorts it.
  Q_SortEl(state->liveJacobian);
  if ((outcome.status = quav_bridge::pendingLAError()).failed()) {
    state->liveJacobian = nullptr;
    state->liveSource = nullptr;
    return outcome;
  }
  readJacobian(*state);

  // Every interval starts the integration afresh: only the values in y carry over.
  int istate = 1;
  double tReached = t, toutLocal = tout;
  {
    IntervalScope scope(*state);
    const CallerCountsScope counts;
    errorMessage[0] = '\0';
    sodint(f, &state->neq, y, &tReached, &toutLocal, &itol, &state->rtol, &state->atol, &itask, &istate, &iopt,
           state->rwork, &state->lrw, state->iwork, &state->liw, jac, &mf);
  }
  outcome.copyBack = true;
  if (istate < 0) {
    outcome.status = BridgeStatus::failure(failureText(istate, errorMessage));
    outcome.result = istate;
    return outcome;
  }
  // Collected warnings of a successful integration are dropped.
  const bool shortOfTout = tReached < toutLocal || tReached > toutLocal;
  outcome.result = istate > 0 && shortOfTout ? EndedShortOfTout : istate;
  return outcome;
}

}  // namespace quav_dynamic
