// The right-hand side f and the Jacobian routine jac that the integrator calls back during a solve:
// dm/dt = J·m + s over the host's Jacobian and source vector of the current problem.
#pragma once

#include <stdexcept>

#include "sodint_c_state.h"

namespace quav_dynamic {

// Raised by f or jac when called with no solve under way; it ends the integration at once.
class NoCurrentProblem : public std::logic_error {
 public:
  NoCurrentProblem() : std::logic_error("The solver's callbacks were called with no solve under way.") {}
};

// ydot = J·y + s for the current problem, with the same operations, in the same order, as the
// layer's product J·y followed by the sum with s: that product adds the columns' shares to each row
// in column order, and so does the sum along each row of the copy by rows (readJacobian).
void f(int* neq, double* t, double* y, double* ydot);

// Column j of J into pdj at the rows its entries name (1-based); of two entries with one row the one
// stored first is written last. An entry never given a row is passed over. pdj is not otherwise
// written, and t, y and the structure arrays are not used.
void jac(int* neq, double* t, double* y, int* j, int* ian, int* jan, double* pdj);

// Reads the sorted Jacobian (Q_SortEl, as the layer's product sorts it) of the interval: the rows
// that jac writes in each column, for the integrator's structure hints, and the copy by rows that
// f sums along. Entries never given a row are left out of both.
void readJacobian(SolverState& state);

}  // namespace quav_dynamic
