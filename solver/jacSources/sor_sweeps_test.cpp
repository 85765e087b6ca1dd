// The one-pass SOR sweeps against the layer's operator form: the same iterates, iteration counts
// and accuracies bit for bit, on random column-stored systems under several relaxation factors,
// starting vectors, accuracies and iteration limits; the same error where the operator form raises
// one; and no storage requested per sweep.
#include "sor_sweeps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "linalg/errhandl.h"
#include "linalg/itersolv.h"
#include "linalg/la_alloc.h"
#include "linalg/rtc.h"
#include "work_objects.h"

namespace {

using quav_bridge::SORForwSweeps;
using quav_bridge::WorkMatrix;
using quav_bridge::WorkVector;

// One stored entry of a column: its 1-based row and value.
struct Entry {
  LAIndex row;
  double value;
};
using Columns = std::vector<std::vector<Entry>>;

// A diagonally dominant compartment system stored by columns in no particular order; with
// `repeated`, some columns list a row twice.
Columns randomSystem(int n, unsigned seed, bool repeated) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(1, n);
  std::uniform_real_distribution<double> exponent(-4, 2);
  // Index 0 stays empty so column c lives at columns[c], matching the layer's 1-based counting.
  Columns columns(n + 1);
  for (int c = 1; c <= n; ++c) {
    // The diagonal's magnitude starts from a loss rate in [1e-4, 1e2) and grows by every rate
    // leaving the column, so each column is strictly diagonally dominant.
    double out = std::pow(10.0, exponent(random));
    for (int k = 0; k < 3; ++k) {
      const int r = pick(random);
      // Skipping a pick on the diagonal keeps exactly one diagonal entry per column.
      if (r == c) continue;
      const double rate = std::pow(10.0, exponent(random));
      columns[c].push_back({r, rate});
      // The duplicate adds rate/3 to the same row, so the diagonal takes 4/3 of that rate, e.g.
      // rate 3 adds 4, keeping dominance.
      if (repeated && k == 0) columns[c].push_back({r, rate / 3});
      out += rate * (repeated && k == 0 ? 4.0 / 3 : 1.0);
    }
    columns[c].push_back({c, -out});
    // Shuffling after pushing the diagonal last puts it at a random place, so no solver may assume
    // its position.
    std::shuffle(columns[c].begin(), columns[c].end(), random);
  }
  return columns;
}

void fill(QMatrix* A, const Columns& columns) {
  for (LAIndex c = 1; c < static_cast<LAIndex>(columns.size()); ++c) {
    // Each column's length is set before its entries are written by position.
    Q_SetLen(A, c, static_cast<LAIndex>(columns[c].size()));
    for (size_t e = 0; e < columns[c].size(); ++e)
      Q_SetEntry(A, c, static_cast<LAIndex>(e), columns[c][e].row, columns[c][e].value);
  }
}

struct Outcome {
  std::vector<double> x;
  int iterations;
  double accuracy;
  int error;
};

// Builds its own matrix and vectors on every call, so two runs on the same inputs share only the
// accuracy setting and the layer's error state.
template <class Solver>
Outcome run(const Columns& columns, const std::vector<double>& b, const std::vector<double>& x0, int maxIter,
        double omega, double eps, Solver solver) {
  const LAIndex n = static_cast<LAIndex>(b.size());
  WorkMatrix A("A", n);
  WorkVector x("x", n), rhs("b", n);
  fill(A.get(), columns);
  for (LAIndex i = 1; i <= n; ++i) {
    V_SetCmp(rhs.get(), i, b[i - 1]);
    V_SetCmp(x.get(), i, x0[i - 1]);
  }
  SetRTCAccuracy(eps);
  solver(A.get(), x.get(), rhs.get(), maxIter, omega);
  // x is read from Cmp[1..n]; the iteration count and accuracy are those the residual test
  // recorded for this solve.
  Outcome result{std::vector<double>(x.get()->Cmp + 1, x.get()->Cmp + 1 + n), GetLastNoIter(), GetLastAccuracy(),
             LAResult()};
  // Clearing the error here lets the next run start without a pending error.
  ClearLAResult();
  return result;
}

Vector* operatorForm(QMatrix* A, Vector* x, Vector* b, int maxIter, double omega) {
  // Passes null as the fifth argument so both forms take the same five arguments.
  return SORForwIter(A, x, b, maxIter, nullptr, omega);
}

void expectSame(const Outcome& expected, const Outcome& actual, const std::string& what) {
  EXPECT_EQ(actual.error, expected.error) << what;
  EXPECT_EQ(actual.iterations, expected.iterations) << what;
  // Exact equality on doubles: the check is bit for bit, not within a tolerance.
  EXPECT_EQ(actual.accuracy, expected.accuracy) << what;
  ASSERT_EQ(actual.x.size(), expected.x.size());
  for (size_t i = 0; i < actual.x.size(); ++i) ASSERT_EQ(actual.x[i], expected.x[i]) << what << ", x[" << i << "]";
}

TEST(SORSweeps, SameIteratesAsTheOperatorFormBitForBit) {
  const int n = 50;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-1, 1);
  std::vector<double> b(n), zero(n, 0.0), start(n);
  for (int i = 0; i < n; ++i) {
    b[i] = value(random);
    start[i] = value(random);
  }
  struct Case {
    bool repeated;
    double omega, eps;
    int maxIter;
    bool fromStart;
  } cases[] = {
      {false, 1.0, 1e-10, 1000, false},  // converges: stops at the first passing test
      {false, 1.3, 1e-10, 1000, true},   // from a non-zero vector
      {false, 0.7, 0.0, 7, false},       // never passes: the limit, the last residual not recomputed
      {true, 1.0, 1e-10, 1000, false},   // rows listed twice: pushes in the operator form's order
      {true, 1.2, 0.0, 3, true},
      {false, 1.0, 1e-10, 0, false},     // no update permitted
      {false, 1.0, 1e-10, -2, true},
  };
  for (const Case& c : cases) {
    // Fixed seeds give each case one system, and both runs below fill it identically.
    Columns columns = randomSystem(n, c.repeated ? 17 : 13, c.repeated);
    const std::vector<double>& x0 = c.fromStart ? start : zero;
    std::string what = "omega " + std::to_string(c.omega) + ", maxIter " + std::to_string(c.maxIter) +
                       (c.repeated ? ", repeated rows" : "") + (c.fromStart ? ", from a start" : "");
    expectSame(run(columns, b, x0, c.maxIter, c.omega, c.eps, operatorForm),
               run(columns, b, x0, c.maxIter, c.omega, c.eps, SORForwSweeps), what);
  }
}

TEST(SORSweeps, AMissingDiagonalRaisesTheOperatorFormsError) {
  Columns columns = randomSystem(6, 3, false);
  // A lone off-diagonal entry leaves column 4 with a zero diagonal.
  columns[4] = {{2, 1.0}};  // column 4 has no diagonal
  std::vector<double> b(6, 1.0), x0(6, 0.0);
  Outcome expected = run(columns, b, x0, 10, 1.0, 1e-8, operatorForm);
  EXPECT_EQ(expected.error, LAZeroInDiagonal);
  expectSame(expected, run(columns, b, x0, 10, 1.0, 1e-8, SORForwSweeps), "zero in the diagonal");
}

TEST(SORSweeps, NoStorageIsRequestedPerSweep) {
  Columns columns = randomSystem(30, 7, false);
  std::vector<double> b(30, 1.0), x0(30, 0.0);
  // Counts only the requests made by the sweep call, subtracting those of the set-up in this call.
  auto requestsFor = [&](int maxIter) {
    // -1 turns off the injected allocation failure, as the other tests reset it.
    LAFailAllocationAt(-1);
    const long before = LAAllocationsRequested();
    const LAIndex n = 30;
    WorkMatrix A("A", n);
    WorkVector x("x", n), rhs("b", n);
    fill(A.get(), columns);
    V_SetAllCmp(rhs.get(), 1.0);
    V_SetAllCmp(x.get(), 0.0);
    // An accuracy of 0 never passes, so each run makes all maxIter updates, which the next check
    // confirms.
    SetRTCAccuracy(0.0);
    const long setUp = LAAllocationsRequested() - before;
    SORForwSweeps(A.get(), x.get(), rhs.get(), maxIter, 1.0);
    EXPECT_EQ(GetLastNoIter(), maxIter);
    return LAAllocationsRequested() - before - setUp;
  };
  // Equal counts for 5 and 60 sweeps mean nothing is requested per sweep.
  EXPECT_EQ(requestsFor(5), requestsFor(60));
  // The accuracy is global, so it is set back for the tests that follow.
  SetRTCAccuracy(1e-8);
}

}  // namespace
