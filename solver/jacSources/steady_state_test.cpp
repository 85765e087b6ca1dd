// The steady-state solve over host handles: systems whose masses are known exactly or from an
// independent SOR, dropped compartments, each failure with its text, the result-array and handle
// rulings, and every allocation failure reported without a leak.
#include "steady_state.h"

#include <cmath>
#include <limits>

#include "jacsources_test_support.h"
#include "linalg/rtc.h"

namespace jacsources_test {
namespace {

using namespace quav_bridge;

const char* const NoSolution = "No solution was found within the specified number of solver iterations.";

class SteadyState : public BridgeTest {
 protected:
  // What the host sees of a solve: the exception text (empty on success), the count kept, the masses.
  struct Outcome {
    std::string error;
    int64_t kept;
    std::vector<double> masses;
  };

  Outcome solve(int64_t J, int64_t s, double accuracy, int maxIter, double omega, int64_t resultLength) {
    SteadyStateSolution solution;
    solution.kept = -7;  // must stay on failure
    BridgeStatus status = solveSteadyState(J, s, accuracy, maxIter, omega, resultLength, solution);
    std::vector<double> masses(solution.masses.data(), solution.masses.data() + solution.masses.size());
    if (status.failed()) {
      EXPECT_EQ(solution.kept, -7);
      EXPECT_TRUE(masses.empty());
    }
    std::string error = hostText(status);
    EXPECT_EQ(LAResult(), 0);
    return {error, solution.kept, masses};
  }

  // Solved with enough room and iterations; expects success.
  std::vector<double> masses(int64_t J, int64_t s, int64_t n, int64_t kept, double omega = 1.0,
                             double accuracy = 1e-12) {
    Outcome o = solve(J, s, accuracy, 1000, omega, n);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.kept, kept);
    return o.masses;
  }

  static void expectError(const Outcome& o, const std::string& text) { EXPECT_EQ(o.error, text); }
};

// Forward SOR written out element by element on a dense system (x_i += omega (b_i - sum_j
// a_ij x_j) / a_ii, the x_j of this sweep for j < i), stopped by the same relative residual test
// before every update.
std::vector<double> referenceSOR(const std::vector<std::vector<double>>& a, const std::vector<double>& b,
                                 double omega, double eps) {
  const size_t n = b.size();
  std::vector<double> x(n, 0.0);
  auto residualNorm = [&] {
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
      double r = b[i];
      for (size_t j = 0; j < n; ++j) r -= a[i][j] * x[j];
      sum += r * r;
    }
    return std::sqrt(sum);
  };
  double bNorm = 0.0;
  for (double v : b) bNorm += v * v;
  bNorm = std::sqrt(bNorm);
  for (int sweep = 0; sweep < 1000 && !(residualNorm() < eps * bNorm); ++sweep) {
    for (size_t i = 0; i < n; ++i) {
      double r = b[i];
      for (size_t j = 0; j < n; ++j) r -= a[i][j] * x[j];
      x[i] += omega * r / a[i][i];
    }
  }
  return x;
}

TEST_F(SteadyState, LowerTriangularChainIsSolvedExactlyInOneSweep) {
  // 1 -> 2 -> 3 -> 4 with rates 2, 4, 0.5 and a loss of 1 from 4; 8 units/time into 1. Each
  // mass is inflow / outflow rate: 8/2 = 4, 8/4 = 2, 8/0.5 = 16, 8/1 = 8, all exact in binary.
  // Column 0 lists its transfer before its diagonal: the order of entries does not matter.
  int64_t J = matrix({{{1, 2.0}, {0, -2.0}}, {{1, -4.0}, {2, 4.0}}, {{2, -0.5}, {3, 0.5}}, {{3, -1.0}}});
  int64_t s = vector({8.0, 0.0, 0.0, 0.0});
  // Gauss-Seidel on a lower triangular system is a forward substitution: one update, and the
  // test after it passes, so two permitted iterations suffice.
  for (int maxIter : {2, 100}) {
    Outcome o = solve(J, s, 1e-8, maxIter, 1.0, 4);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.kept, 4);
    EXPECT_EQ(o.masses, (std::vector<double>{4.0, 2.0, 16.0, 8.0}));
    EXPECT_EQ(GetLastNoIter(), 1);
  }
  // The host's Jacobian is only read: its entries keep their order and values.
  EXPECT_EQ(ok(getEntryValue(J, 0, 0)), 2.0);
  EXPECT_EQ(ok(getEntryValue(J, 0, 1)), -2.0);
  EXPECT_EQ(ok(getSourceValue(s, 0)), 8.0);
}

TEST_F(SteadyState, OneCompartmentNeedsTheTestAfterItsUpdate) {
  // J = [-2], s = [4]: m = 2 after one update, but only a further test can accept it.
  int64_t J = matrix({{{0, -2.0}}});
  int64_t s = vector({4.0});
  struct Case {
    int maxIter;
    bool solved;
  };
  for (Case c : {Case{2, true}, Case{50, true}, Case{1, false}, Case{0, false}, Case{-1, false},
                 Case{std::numeric_limits<int>::min(), false}}) {
    SCOPED_TRACE(c.maxIter);
    Outcome o = solve(J, s, 1e-8, c.maxIter, 1.0, 1);
    if (c.solved) {
      EXPECT_EQ(o.error, "");
      EXPECT_EQ(o.kept, 1);
      EXPECT_EQ(o.masses, std::vector<double>{2.0});
    } else {
      EXPECT_EQ(o.error, NoSolution);
    }
  }
}

TEST_F(SteadyState, ZeroSourceGivesZeroMassesAndNoIterationIsNeeded) {
  int64_t J = matrix({{{0, -1.0}, {1, 1.0}}, {{1, -3.0}}});
  int64_t s = vector({0.0, 0.0});
  Outcome o = solve(J, s, 1e-8, 1, 1.0, 2);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.kept, 2);
  EXPECT_EQ(o.masses, (std::vector<double>{0.0, 0.0}));
  // Without a permitted iteration even the zero source is refused.
  expectError(solve(J, s, 1e-8, 0, 1.0, 2), NoSolution);
  expectError(solve(J, s, 1e-8, -5, 1.0, 2), NoSolution);
}

TEST_F(SteadyState, CoupledPairFollowsForwardSORForEachRelaxationFactor) {
  // Exchange between two compartments with losses: J = [[-3, 1], [1, -2]], s = (1, 1).
  // -3 m1 + m2 = -1 and m1 - 2 m2 = -1 give m = (0.6, 0.8).
  int64_t J = matrix({{{0, -3.0}, {1, 1.0}}, {{0, 1.0}, {1, -2.0}}});
  int64_t s = vector({1.0, 1.0});
  const std::vector<std::vector<double>> a = {{-3.0, 1.0}, {1.0, -2.0}};
  const std::vector<double> b = {-1.0, -1.0};

  std::vector<std::vector<double>> loose;
  for (double omega : {1.0, 1.3}) {
    SCOPED_TRACE(omega);
    std::vector<double> precise = masses(J, s, 2, 2, omega);
    EXPECT_NEAR(precise[0], 0.6, 1e-11);
    EXPECT_NEAR(precise[1], 0.8, 1e-11);
    // A loose accuracy stops early: the iterate is the reference SOR's at the same stop.
    std::vector<double> early = masses(J, s, 2, 2, omega, 1e-3);
    std::vector<double> expected = referenceSOR(a, b, omega, 1e-3);
    EXPECT_NEAR(early[0], expected[0], 1e-14);
    EXPECT_NEAR(early[1], expected[1], 1e-14);
    loose.push_back(early);
  }
  // The two factors really give different iterates, far apart compared with the tolerance above.
  EXPECT_GT(std::fabs(loose[0][0] - loose[1][0]) + std::fabs(loose[0][1] - loose[1][1]), 1e-6);
  EXPECT_EQ(RTCEps, 1e-3);  // the last accuracy given stays in force
}

TEST_F(SteadyState, CompartmentsWithoutDiagonalAreDroppedAndReceiveZero) {
  // Compartment 1 has no column entries: it is dropped, its source (5) and the transfer of 3 into it
  // from compartment 0 are ignored. -4 m0 = -8 gives m0 = 2; m0 - 2 m2 = 0 gives m2 = 1.
  // Entry 2 of column 0 was never given a row and is left out as well.
  int64_t J = ok(createMatrix(3));
  ownMatrix(J);
  expectOk(setColumnLength(J, 0, 4));
  expectOk(setEntryRow(J, 0, 0, 0));
  expectOk(setEntryRow(J, 0, 1, 1));
  expectOk(setEntryRow(J, 0, 3, 2));
  expectOk(setMatrixValue(J, 0, 0, -4.0));
  expectOk(setMatrixValue(J, 0, 1, 3.0));
  expectOk(setMatrixValue(J, 0, 2, 1.0));
  expectOk(setColumnLength(J, 2, 1));
  expectOk(setEntryRow(J, 2, 0, 2));
  expectOk(setMatrixValue(J, 2, 2, -2.0));
  int64_t s = vector({8.0, 5.0, 0.0});
  // A longer result array is fine; the solution covers the three compartments only.
  Outcome o = solve(J, s, 1e-12, 100, 1.0, 5);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.kept, 2);
  EXPECT_EQ(o.masses, (std::vector<double>{2.0, 0.0, 1.0}));
}

TEST_F(SteadyState, SystemsThatCannotBeReducedAreRefusedWithTheirText) {
  struct Case {
    const char* what;
    Columns columns;
    const char* text;
  };
  const Case cases[] = {
      {"no columns", {}, "There is no mass transfer or transformation."},
      {"only empty columns", {{}, {}, {}}, "There is no mass transfer or transformation."},
      {"only transfers, no losses", {{{1, 1.0}}, {{0, 1.0}}}, "There is no mass transfer or transformation."},
      {"a transfer out of a compartment without diagonal", {{{0, -1.0}}, {{1, -1.0}}, {{0, 2.0}}},
       "Internal error. No mapping from column 3"},
      {"a diagonal stored as 0.0", {{{0, -1.0}}, {{1, 0.0}, {0, 1.0}}}, "Internal error. No mapping from column 2"},
      {"the last such column is named", {{{0, -1.0}}, {{0, 1.0}}, {{0, 1.0}}},
       "Internal error. No mapping from column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t J = matrix(c.columns);
    int64_t s = vector(std::vector<double>(c.columns.size(), 1.0));
    expectError(solve(J, s, 1e-8, 100, 1.0, static_cast<int64_t>(c.columns.size())), c.text);
  }
}

TEST_F(SteadyState, LinearAlgebraErrorsReachTheCallerWithTheirText) {
  // A source with fewer components than the Jacobian has compartments.
  int64_t J = matrix({{{0, -1.0}}, {{1, -1.0}}});
  int64_t s = vector({1.0});
  expectError(solve(J, s, 1e-8, 100, 1.0, 2), "Indices are out of range");
}

TEST_F(SteadyState, ResultArrayMustHoldEveryCompartment) {
  int64_t J = matrix({{{0, -1.0}}, {{1, -1.0}}, {{2, -1.0}}});
  int64_t s = vector({1.0, 1.0, 1.0});
  expectError(solve(J, s, 1e-8, 100, 1.0, NoResultArray), "The result array is null.");
  expectError(solve(J, s, 1e-8, 100, 1.0, 2),
                "The result array has 2 elements, fewer than the 3 compartments of the Jacobian.");
  expectError(solve(J, s, 1e-8, 100, 1.0, 0),
                "The result array has 0 elements, fewer than the 3 compartments of the Jacobian.");
  EXPECT_EQ(masses(J, s, 3, 3), (std::vector<double>{1.0, 1.0, 1.0}));
}

TEST_F(SteadyState, RefusesHandlesThatAreNotALiveJacobianAndSource) {
  int64_t J = matrix({{{0, -1.0}}});
  int64_t s = vector({1.0});
  int64_t released = ok(createMatrix(1));
  expectOk(releaseMatrix(released));
  auto text = [](const char* kind, int64_t h) {
    return std::string("Invalid ") + kind + " handle " + std::to_string(h) + " in solve.";
  };
  expectError(solve(0, s, 1e-8, 10, 1.0, 1), text("matrix", 0));
  expectError(solve(released, s, 1e-8, 10, 1.0, 1), text("matrix", released));
  expectError(solve(s, s, 1e-8, 10, 1.0, 1), text("matrix", s));
  expectError(solve(J, J, 1e-8, 10, 1.0, 1), text("vector", J));
  expectError(solve(J, 0, 1e-8, 10, 1.0, 1), text("vector", 0));
}

TEST_F(SteadyState, EveryAllocationFailureIsReportedAndLeavesNothingBehind) {
  int64_t J = matrix({{{0, -3.0}, {1, 1.0}}, {{0, 1.0}, {1, -2.0}}, {}});
  int64_t s = vector({1.0, 1.0, 0.0});
  // map, unmap and the masses are the first three requests; then the reduced system and the three
  // work arrays of the SOR sweeps, which request nothing per update.
  for (long at = 0;; ++at) {
    LAFailAllocationAt(at);
    Outcome o = solve(J, s, 1e-12, 1000, 1.1, 3);
    LAFailAllocationAt(-1);
    if (o.error.empty()) {
      EXPECT_GT(at, 15);
      EXPECT_NEAR(o.masses[0], 0.6, 1e-11);
      EXPECT_NEAR(o.masses[1], 0.8, 1e-11);
      EXPECT_EQ(o.masses[2], 0.0);
      break;
    }
    EXPECT_EQ(o.error, at < 3 ? "Cannot allocate work arrays." : "Not enough memory is available") << at;
    ASSERT_LT(at, 5000);
  }
}

}  // namespace
}  // namespace jacsources_test
