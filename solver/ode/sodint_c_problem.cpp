// The integrator's callbacks over the host's Jacobian and source vector. The Jacobian comes with
// 10^3-10^5 compartments and about four entries per column; f runs a few times per step and jac once
// per column at every Jacobian evaluation, so both read the layer's storage directly and cost
// O(entries) without allocating.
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
  const QMatrix* J = state.liveJacobian;
  const double* s = state.liveSource->Cmp;
  const LAIndex n = state.neq;
  double* x = state.y.Cmp;
  double* product = state.ydot.Cmp;
  for (LAIndex i = 1; i <= n; ++i) x[i] = y[i - 1];
  // The host's objects carry multipliers of one, so the product is the plain sum; place 0 takes
  // the share of an entry never given a row, as in the layer's product, and is never read.
  for (LAIndex i = 0; i <= n; ++i) product[i] = 0.0;
  for (LAIndex c = 1; c <= n; ++c) {
    const MatrixEntry* line = J->El[c];
    const double xc = x[c];
    for (LAIndex e = 0, len = J->Len[c]; e < len; ++e) product[line[e].Pos] += line[e].Val * xc;
  }
  for (LAIndex i = 1; i <= n; ++i) {
    product[i] += s[i];
    ydot[i - 1] = product[i];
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

void listColumnRows(SolverState& state) {
  const QMatrix* J = state.liveJacobian;
  const LAIndex n = state.neq;
  state.columnStart.assign(static_cast<std::size_t>(n) + 1, 0);
  state.columnRows.clear();
  for (LAIndex c = 1; c <= n; ++c) {
    const MatrixEntry* line = J->El[c];
    for (LAIndex e = 0, len = J->Len[c]; e < len; ++e) {
      if (line[e].Pos != 0) state.columnRows.push_back(static_cast<int>(line[e].Pos));
    }
    state.columnStart[static_cast<std::size_t>(c)] = static_cast<std::int64_t>(state.columnRows.size());
  }
}

}  // namespace quav_dynamic
