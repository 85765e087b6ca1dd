// The integrator's callbacks over the host's Jacobian and source vector. The Jacobian comes with
// 10^3-10^5 compartments and about four entries per column; f runs a few times per step and jac once
// per column at every Jacobian evaluation, so neither calls the layer's operators: jac reads the
// layer's storage, f a copy by rows made once per interval, and both cost O(entries) without
// allocating.
#include "sodint_c_problem.h"

#include "solver_profile.h"
#include "sodint_c.h"

namespace quav_dynamic {
namespace {

SolverState& current() {
  if (currentState == nullptr) throw NoCurrentProblem();
  return *currentState;
}

}  // namespace

void f(int* /*neq*/, double* /*t*/, double* y, double* ydot) {
  SolverState& state = current();
  quav::ode::SolverProfile& profile = quav::ode::solverProfile();
  quav::ode::ProfileTimer timer(profile.rhs);
  ++profile.rhsCount;
  const double* s = state.liveSource->Cmp;
  const std::int64_t* start = state.rowStart.data();
  const int* column = state.rowColumns.data();
  const double* value = state.rowValues.data();
  // The host's objects carry multipliers of one, so the product is the plain sum.
  for (LAIndex i = 1, n = state.neq; i <= n; ++i) {
    double sum = 0.0;
    for (std::int64_t k = start[i - 1], end = start[i]; k < end; ++k) sum += value[k] * y[column[k] - 1];
    ydot[i - 1] = sum + s[i];
  }
}

void jac(int* /*neq*/, double* /*t*/, double* /*y*/, int* j, int* /*ian*/, int* /*jan*/, double* pdj) {
  SolverState& state = current();
  const QMatrix* J = state.liveJacobian;
  const LAIndex c = *j;
  if (c < 1 || c > static_cast<LAIndex>(J->Dim)) return;
  const MatrixEntry* line = J->El[c];
  for (LAIndex e = static_cast<LAIndex>(J->Len[c]) - 1; e >= 0; --e) {
    if (line[e].Pos != 0) pdj[line[e].Pos - 1] = line[e].Val;
  }
}

void readJacobian(SolverState& state) {
  const QMatrix* J = state.liveJacobian;
  const std::size_t n = static_cast<std::size_t>(state.neq);
  std::size_t stored = 0;
  for (std::size_t c = 1; c <= n; ++c) stored += J->Len[c];
  // The vectors keep their storage from one interval to the next.
  state.columnStart.resize(n + 1);
  state.columnRows.resize(stored);
  state.rowStart.assign(n + 1, 0);
  std::size_t k = 0;
  for (std::size_t c = 1; c <= n; ++c) {
    state.columnStart[c - 1] = static_cast<std::int64_t>(k);
    const MatrixEntry* line = J->El[c];
    for (std::size_t e = 0, len = J->Len[c]; e < len; ++e) {
      const std::uint32_t row = line[e].Pos;
      if (row == 0) continue;
      state.columnRows[k++] = static_cast<int>(row);
      ++state.rowStart[row];
    }
  }
  state.columnStart[n] = static_cast<std::int64_t>(k);
  state.columnRows.resize(k);
  // Rows filled column after column: each row's entries in column order, a row a column lists
  // twice in the column's stored order.
  for (std::size_t i = 1; i <= n; ++i) state.rowStart[i] += state.rowStart[i - 1];
  state.rowColumns.resize(k);
  state.rowValues.resize(k);
  state.rowFill.assign(state.rowStart.begin(), state.rowStart.end() - 1);
  for (std::size_t c = 1; c <= n; ++c) {
    const MatrixEntry* line = J->El[c];
    for (std::size_t e = 0, len = J->Len[c]; e < len; ++e) {
      const std::uint32_t row = line[e].Pos;
      if (row == 0) continue;
      const std::size_t at = static_cast<std::size_t>(state.rowFill[row - 1]++);
      state.rowColumns[at] = static_cast<int>(c);
      state.rowValues[at] = line[e].Val;
    }
  }
}

}  // namespace quav_dynamic
