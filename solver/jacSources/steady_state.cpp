// The steady-state solve: drops the compartments without a diagonal, builds the reduced system
// J_r·m_r = -s_r, solves it by forward SOR and spreads the masses back over all compartments.
#include "steady_state.h"

#include "host_handles.h"
#include "linalg/errhandl.h"
#include "linalg/itersolv.h"
#include "sor_sweeps.h"

namespace quav_bridge {
namespace {

const char* const Operation = "solve";
const char* const NoWorkArrays = "Cannot allocate work arrays.";
const char* const NoMassTransfer = "There is no mass transfer or transformation.";
const char* const NoSolution = "No solution was found within the specified number of solver iterations.";

// map[i]: the reduced index of compartment i (0 = dropped); unmap[r]: the compartment of reduced
// index r. Both 1-based with place 0 unused, as the layer counts.
struct CompartmentMap {
  WorkArray<uint32_t> map;
  WorkArray<uint32_t> unmap;
  LAIndex kept = 0;
};

// Keeps, in ascending order, every compartment whose diagonal reads non-zero.
void mapCompartments(QMatrix* J, LAIndex n, CompartmentMap& m) {
  for (LAIndex i = 1; i <= n; ++i) {
    if (Q_GetEl(J, i, i) != 0.0) {
      ++m.kept;
      m.map[i] = static_cast<uint32_t>(m.kept);
      m.unmap[m.kept] = static_cast<uint32_t>(i);
    }
  }
}

// Copies the kept columns of J, without the entries whose row is dropped (transfers into a
// compartment without a diagonal are ignored; so is an entry never given a row). Columns are
// taken from the last down; the first that has entries but no mapping stops the copy.
BridgeStatus reduceJacobian(QMatrix* J, LAIndex n, const CompartmentMap& m, QMatrix* reduced) {
  for (LAIndex c = n; c >= 1; --c) {
    const LAIndex len = Q_GetLen(J, c);
    if (len == 0) continue;
    if (m.map[c] == 0) return BridgeStatus::failuref("Internal error. No mapping from column %lld", static_cast<long long>(c));
    LAIndex kept = 0;
    for (LAIndex e = 0; e < len; ++e) {
      if (m.map[Q_GetPos(J, c, e)] != 0) ++kept;
    }
    const LAIndex column = m.map[c];
    Q_SetLen(reduced, column, kept);
    LAIndex j = 0;
    for (LAIndex e = 0; e < len; ++e) {
      const uint32_t row = m.map[Q_GetPos(J, c, e)];
      if (row != 0) Q_SetEntry(reduced, column, j++, row, Q_GetVal(J, c, e));
    }
    // Once an error is pending every call above does nothing, so one test per column suffices.
    BridgeStatus status = pendingLAError();
    if (status.failed()) return status;
  }
  return BridgeStatus();
}

// -s on the kept compartments.
void reduceSource(Vector* s, LAIndex n, const CompartmentMap& m, Vector* reduced) {
  V_SetAllCmp(reduced, 0.0);
  for (LAIndex c = n; c >= 1; --c) {
    if (m.map[c] != 0) V_SetCmp(reduced, m.map[c], -V_GetCmp(s, c));
  }
}

}  // namespace

BridgeStatus solveSteadyState(int64_t jacobian, int64_t source, double accuracy, int maxIter, double omega,
                              int64_t resultLength, SteadyStateSolution& solution) {
  BridgeStatus status;
  QMatrix* J = liveMatrix(jacobian, Operation, status);
  if (J == nullptr) return status;
  Vector* s = liveVector(source, Operation, status);
  if (s == nullptr) return status;
  const LAIndex n = Q_GetDim(J);
  // The array is checked before anything is computed, so a bad one is never partly written.
  if (resultLength == NoResultArray) return BridgeStatus::failure("The result array is null.");
  if (resultLength < n) {
    return BridgeStatus::failuref("The result array has %lld elements, fewer than the %lld compartments of the Jacobian.",
                                  static_cast<long long>(resultLength), static_cast<long long>(n));
  }
  SetRTCAccuracy(accuracy);

  const auto places = static_cast<std::size_t>(n) + 1;
  CompartmentMap m{WorkArray<uint32_t>(places), WorkArray<uint32_t>(places)};
  WorkArray<double> masses(static_cast<std::size_t>(n));
  if (!m.map.allocated() || !m.unmap.allocated() || !masses.allocated()) return BridgeStatus::failure(NoWorkArrays);

  mapCompartments(J, n, m);
  if (m.kept == 0) return BridgeStatus::failure(NoMassTransfer);
  const LAIndex k = m.kept;

  WorkMatrix reduced("reduced jacobian", k);
  if ((status = pendingLAError()).failed()) return status;
  if ((status = reduceJacobian(J, n, m, reduced.get())).failed()) return status;

  WorkVector reducedSource("reduced source vector", k);
  reduceSource(s, n, m, reducedSource.get());
  if ((status = pendingLAError()).failed()) return status;

  WorkVector mass("mass", k);
  V_SetAllCmp(mass.get(), 0.0);
  if ((status = pendingLAError()).failed()) return status;

  SORForwSweeps(reduced.get(), mass.get(), reducedSource.get(), maxIter, omega);
  if ((status = pendingLAError()).failed()) return status;
  // Without a single permitted update nothing was solved, whatever the residual test said.
  if (maxIter <= 0 || GetLastNoIter() == maxIter) return BridgeStatus::failure(NoSolution);

  for (LAIndex r = k; r >= 1; --r) masses[m.unmap[r] - 1] = V_GetCmp(mass.get(), r);
  if ((status = pendingLAError()).failed()) return status;
  solution.kept = k;
  solution.masses = std::move(masses);
  return BridgeStatus();
}

}  // namespace quav_bridge
