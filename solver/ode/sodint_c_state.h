// One dynamic problem of the host (SolverState): its sizes and tolerances, the integrator's work
// arrays kept for the problem's life, the host's Jacobian and source vector by handle, the copy of
// the Jacobian the right-hand side reads, and what one interval leaves for the next. initialize
// creates it, c_cleanup releases it.
#pragma once

#include <cstdint>
#include <vector>

#include "jacSources/bridge_status.h"
#include "linalg/qmatrix.h"
#include "linalg/vector.h"
#include "structure_hints.h"

struct SolverState {
  double* rwork = nullptr;  // lrw doubles (at least one), zero-filled
  int iwork[30] = {};       // iwork(6) holds mxstep; every other optional input stays 0
  int neq = 0;
  double rtol = 0;
  double atol = 0;
  // The host's Jacobian and source, kept as handles and resolved at every solve, so that a matrix
  // or vector the host has released is refused rather than read.
  std::int64_t jacobian = 0;
  std::int64_t source = 0;
  int lrw = 0;
  int liw = 0;

  // Kept from one interval to the next, to spare work when the Jacobian's structure stays: the
  // order and symbolic factors in rwork.
  quav::ode::KeptPreparation prepared;
  // Read from the Jacobian at the start of each interval: the rows each column stores (which jac
  // writes), and the Jacobian by rows, each row's entries in column order, for f.
  std::vector<std::int64_t> columnStart;
  std::vector<int> columnRows;
  std::vector<std::int64_t> rowStart;
  std::vector<int> rowColumns;
  std::vector<double> rowValues;
  std::vector<std::int64_t> rowFill;  // scratch of the copy

  // While an interval is integrated: the live objects behind the handles. Null otherwise.
  QMatrix* liveJacobian = nullptr;
  Vector* liveSource = nullptr;
};

namespace quav_dynamic {

// What initialize returns when the sizes are refused or memory is lacking (no exception).
constexpr std::int64_t InitializeFailed = -100;
// Length of iwork.
constexpr int WorkIntegers = 30;

// rwork's length for the sizes: 2·nnz + 125·neq + (nnz + 9·neq)/2, in 64-bit arithmetic; -1 when a
// size is negative or the length is beyond what an int counts.
std::int64_t workLength(std::int64_t neq, std::int64_t nnz);

// Creates a problem and returns its handle, or InitializeFailed for refused sizes or lack of memory
// (nothing is then left allocated). The Jacobian and source handles are kept unchecked; each solve
// checks them.
quav_bridge::BridgeResult<std::int64_t> initializeProblem(std::int64_t neq, std::int64_t nnz, double atol,
                                                          double rtol, int mxstep, std::int64_t jacobian,
                                                          std::int64_t source);

// Releases a problem. Zero and negative handles (a failed initialize's) are ignored; any other
// handle that is not a live problem's is refused.
quav_bridge::BridgeStatus cleanupProblem(std::int64_t handle);

// The live problem behind a handle, or nullptr with status set to the failure naming the operation.
SolverState* liveState(std::int64_t handle, const char* operation, quav_bridge::BridgeStatus& status);

}  // namespace quav_dynamic
