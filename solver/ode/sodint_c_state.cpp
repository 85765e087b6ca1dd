// Creating and releasing the record of a dynamic problem.
#include "sodint_c_state.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include "jacSources/handle_registry.h"
#include "linalg/la_alloc.h"

namespace quav_dynamic {
namespace {

using quav_bridge::BridgeResult;
using quav_bridge::BridgeStatus;
using quav_bridge::HandleKind;

// The record comes from the layer's allocator, so that a failed request is seen (and provoked in
// tests) like any other of the layer; its destruction releases whatever the record holds.
struct StateDeleter {
  void operator()(SolverState* state) const {
    std::free(state->rwork);
    state->~SolverState();
    LAFree(state);
  }
};
using StateRecord = std::unique_ptr<SolverState, StateDeleter>;

StateRecord newState() {
  void* storage = LAAllocZeroed(1, sizeof(SolverState));
  if (storage == nullptr) return nullptr;
  return StateRecord(new (storage) SolverState());
}

}  // namespace

std::int64_t workLength(std::int64_t neq, std::int64_t nnz) {
  if (neq < 0 || nnz < 0) return -1;
  // Both sizes come from host ints, so the sum cannot overflow 64 bits.
  const std::int64_t length = 2 * nnz + 125 * neq + (nnz + 9 * neq) / 2;
  return length > INT_MAX ? -1 : length;
}

BridgeResult<std::int64_t> initializeProblem(std::int64_t neq, std::int64_t nnz, double atol, double rtol,
                                             int mxstep, std::int64_t jacobian, std::int64_t source) {
  BridgeResult<std::int64_t> result;
  result.value = InitializeFailed;
  const std::int64_t lrw = workLength(neq, nnz);
  if (lrw < 0) return result;
  StateRecord state = newState();
  if (state == nullptr) return result;
  // calloc: the pages of a large work array that a run never reaches are never touched.
  state->rwork = static_cast<double*>(std::calloc(static_cast<std::size_t>(lrw > 0 ? lrw : 1), sizeof(double)));
  if (state->rwork == nullptr) return result;
  state->neq = static_cast<int>(neq);
  state->atol = atol;
  state->rtol = rtol;
  state->iwork[5] = mxstep;
  state->liw = WorkIntegers;
  state->lrw = static_cast<int>(lrw);
  state->jacobian = jacobian;
  state->source = source;

  try {
    result.value = quav_bridge::registerHandle(HandleKind::SolverState, state.get());
  } catch (const std::bad_alloc&) {
    return result;
  }
  state.release();
  return result;
}

BridgeStatus cleanupProblem(std::int64_t handle) {
  if (handle <= 0) return BridgeStatus();
  auto* state = static_cast<SolverState*>(quav_bridge::unregisterHandle(handle, HandleKind::SolverState));
  if (state == nullptr) return quav_bridge::invalidHandle(HandleKind::SolverState, handle, "c_cleanup");
  StateDeleter()(state);
  return BridgeStatus();
}

SolverState* liveState(std::int64_t handle, const char* operation, BridgeStatus& status) {
  auto* state = static_cast<SolverState*>(quav_bridge::findHandle(handle, HandleKind::SolverState));
  if (state == nullptr) status = quav_bridge::invalidHandle(HandleKind::SolverState, handle, operation);
  return state;
}

}  // namespace quav_dynamic
