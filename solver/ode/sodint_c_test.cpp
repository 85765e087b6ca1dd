// The dynamic-solve core: sizes and allocation failures of initialize, clean-up of every handle,
// the checks of a solve, the exception texts, and solves that give, bit for bit, what the
// integrator gives with the right-hand side and Jacobian written with the layer's operators and no
// structure hints.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jacSources/jacsources_test_support.h"
#include "linalg/operats.h"
#include "sodint.h"
#include "sodint_c.h"
#include "sodint_c_problem.h"
#include "sodint_c_solve.h"
#include "sodint_c_state.h"
#include "solver_profile.h"

namespace {

using jacsources_test::BridgeTest;
using jacsources_test::expectOk;
using jacsources_test::hostText;
using jacsources_test::ok;
using quav_bridge::BridgeStatus;
using namespace quav_dynamic;

// ---------------------------------------------------------------------------------------------
// The right-hand side and Jacobian routine as the layer's operators write them, over the host's
// objects: the reference the bridge's own routines must match bit for bit.

QMatrix* referenceJ = nullptr;
Vector* referenceS = nullptr;

void referenceF(int* neq, double* /*t*/, double* y, double* ydot) {
  Vector Y, D;
  V_Constr(&Y, "y", *neq, LANormal, true);
  V_Constr(&D, "ydot", *neq, LANormal, true);
  for (int i = *neq; i >= 1; --i) V_SetCmp(&Y, i, y[i - 1]);
  Asgn_VV(&D, Mul_QV(referenceJ, &Y));
  AddAsgn_VV(&D, referenceS);
  for (int i = *neq; i >= 1; --i) ydot[i - 1] = V_GetCmp(&D, i);
  EXPECT_EQ(LAResult(), 0);
  V_Destr(&Y);
  V_Destr(&D);
}

void referenceJac(int* /*neq*/, double* /*t*/, double* /*y*/, int* j, int* /*ian*/, int* /*jan*/, double* pdj) {
  for (LAIndex e = Q_GetLen(referenceJ, *j) - 1; e >= 0; --e) {
    const LAIndex row = Q_GetPos(referenceJ, *j, e);
    if (row != 0) pdj[row - 1] = Q_GetVal(referenceJ, *j, e);
  }
}

class Dynamic : public BridgeTest {
 public:
  using Columns = BridgeTest::Columns;
  using Entry = BridgeTest::Entry;

 protected:
  void TearDown() override {
    for (int64_t h : states_) EXPECT_FALSE(cleanupProblem(h).failed());
    BridgeTest::TearDown();
  }

  int64_t problem(int64_t J, int64_t s, int neq, int nnz, double atol = 1e-12, double rtol = 1e-6, int mxstep = 0) {
    auto result = initializeProblem(neq, nnz, atol, rtol, mxstep, J, s);
    EXPECT_FALSE(result.status.failed()) << hostText(result.status);
    EXPECT_GT(result.value, 0);
    states_.push_back(result.value);
    return result.value;
  }

  // A solve as the host sees it: the exception text ("" for none), the return, the array after.
  struct Solved {
    std::string error;
    int result;
    std::vector<double> y;
  };
  Solved solve(int64_t state, double t, double tout, std::vector<double> y, bool nullArray = false) {
    std::vector<double> host = y;
    IntervalOutcome o = solveInterval(state, t, tout, host.data(), nullArray ? NoArray : static_cast<int64_t>(host.size()));
    if (!o.copyBack) host = y;
    EXPECT_EQ(currentState, nullptr);
    return {hostText(o.status), o.result, host};
  }

  std::vector<int64_t> states_;
};

// ---------------------------------------------------------------------------------------------
// initialize and c_cleanup

TEST(DynamicSizes, WorkLengthIn64BitsWithinAnInt) {
  struct Case {
    int64_t neq, nnz, expected;
  } cases[] = {
      {0, 0, 0},
      {0, 7, 17},                     // 2·7 + 7/2
      {1, 0, 129},                    // 125 + 9/2
      {2, 5, 271},                    // 10 + 250 + 23/2
      {16582885, 0, 2147483607},      // the most compartments without entries whose length an int holds
      {16582886, 0, -1},              // 2147483737
      {1000, 1000000000, -1},         // the entries alone overflow an int
      {-1, 0, -1},
      {3, -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(workLength(c.neq, c.nnz), c.expected) << c.neq << " " << c.nnz;
}

TEST_F(Dynamic, RefusedSizesReturnMinus100WithoutAnException) {
  const size_t live = quav_bridge::liveHandleCount();
  for (auto sizes : {std::pair<int, int>{-1, 4}, {4, -1}, {16582886, 0}, {INT_MAX, INT_MAX}}) {
    auto result = initializeProblem(sizes.first, sizes.second, 1e-12, 1e-6, 0, 1, 2);
    EXPECT_FALSE(result.status.failed());
    EXPECT_EQ(result.value, InitializeFailed);
  }
  EXPECT_EQ(quav_bridge::liveHandleCount(), live);
}

// The record's storage request failing gives -100 and leaves nothing behind.
TEST_F(Dynamic, ALackOfMemoryReturnsMinus100) {
  const size_t live = quav_bridge::liveHandleCount();
  LAFailAllocationAt(0);
  auto result = initializeProblem(5, 12, 1e-12, 1e-6, 0, 1, 2);
  LAFailAllocationAt(-1);
  EXPECT_FALSE(result.status.failed());
  EXPECT_EQ(result.value, InitializeFailed);
  EXPECT_EQ(quav_bridge::liveHandleCount(), live);
}

TEST_F(Dynamic, AProblemWithoutEquationsStillGetsItsWorkArray) {
  int64_t h = problem(0, 0, 0, 6);
  BridgeStatus status;
  SolverState* state = liveState(h, "test", status);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->lrw, 15);  // 2·6 + 6/2
  EXPECT_EQ(state->liw, 30);
  EXPECT_NE(state->rwork, nullptr);
}

TEST_F(Dynamic, CleanupIgnoresZeroAndNegativeAndRefusesUnknownHandles) {
  EXPECT_FALSE(cleanupProblem(0).failed());
  EXPECT_FALSE(cleanupProblem(InitializeFailed).failed());
  EXPECT_FALSE(cleanupProblem(-7).failed());
  auto result = initializeProblem(2, 2, 1e-12, 1e-6, 0, 0, 0);
  ASSERT_GT(result.value, 0);
  EXPECT_FALSE(cleanupProblem(result.value).failed());
  EXPECT_EQ(hostText(cleanupProblem(result.value)),
            "Invalid solver state handle " + std::to_string(result.value) + " in c_cleanup.");
  // A matrix's handle is not a problem's.
  int64_t J = matrix({{{0, -1.0}}});
  EXPECT_EQ(hostText(cleanupProblem(J)), "Invalid solver state handle " + std::to_string(J) + " in c_cleanup.");
}

// ---------------------------------------------------------------------------------------------
// The checks of a solve: each failure throws and leaves y as it was.

TEST_F(Dynamic, MismatchedObjectsAndArraysThrowAndLeaveYUntouched) {
  int64_t J2 = matrix({{{0, -1.0}, {1, 1.0}}, {{1, -2.0}}});
  int64_t J3 = matrix({{{0, -1.0}}, {{1, -1.0}}, {{2, -1.0}}});
  int64_t s2 = vector({1, 0}), s3 = vector({1, 0, 0});
  const std::vector<double> y{3, 4, 5};
  struct Case {
    int64_t J, s;
    std::vector<double> y;
    bool nullArray;
    std::string error;
  } cases[] = {
      {J2, s2, {3}, false, "The array y has 1 elements, fewer than the 2 equations of the problem."},
      {J2, s2, {}, true, "The array y is null."},
      {J3, s2, y, false, "The Jacobian has dimension 3, not the 2 equations of the problem."},
      {J2, s3, y, false, "The source vector has dimension 3, not the 2 equations of the problem."},
      {s2, s2, y, false, "Invalid matrix handle " + std::to_string(s2) + " in solve_c."},
      {J2, J2, y, false, "Invalid vector handle " + std::to_string(J2) + " in solve_c."},
  };
  for (const Case& c : cases) {
    int64_t h = problem(c.J, c.s, 2, 3);
    Solved o = solve(h, 0, 1, c.y, c.nullArray);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.y, c.y);
  }
  Solved o = solve(12345, 0, 1, y);
  EXPECT_EQ(o.error, "Invalid solver state handle 12345 in solve_c.");
  EXPECT_EQ(o.y, y);
}

TEST_F(Dynamic, AJacobianReleasedByTheHostIsRefused) {
  int64_t J = ok(quav_bridge::createMatrix(1));
  int64_t s = vector({1});
  int64_t h = problem(J, s, 1, 1);
  expectOk(quav_bridge::releaseMatrix(J));
  Solved o = solve(h, 0, 1, {2});
  EXPECT_EQ(o.error, "Invalid matrix handle " + std::to_string(J) + " in solve_c.");
  EXPECT_EQ(o.y, std::vector<double>{2});
}

TEST(DynamicCallbacks, WithNoSolveUnderWayTheyThrowInsteadOfReadingNothing) {
  int neq = 1, j = 1;
  double t = 0, y = 1, ydot = 0, pdj = 0;
  EXPECT_THROW(f(&neq, &t, &y, &ydot), NoCurrentProblem);
  EXPECT_THROW(jac(&neq, &t, &y, &j, nullptr, nullptr, &pdj), NoCurrentProblem);
}

// A callback that throws ends the integration at once: the exception passes through sodint, and the
// next integration starts afresh as if nothing had happened.
TEST_F(Dynamic, ACallbackExceptionEndsTheIntegrationAndTheNextOneStartsAfresh) {
  int64_t J = matrix({{{0, -2.0}, {1, 2.0}}, {{1, -0.5}}});
  int64_t s = vector({0, 0});
  int64_t h = problem(J, s, 2, 3);
  const Solved before = solve(h, 0, 1, {1, 0});
  ASSERT_EQ(before.result, 2);

  BridgeStatus status;
  SolverState* state = liveState(h, "test", status);
  std::vector<double> y{1, 0};
  int neq = 2, istate = 1;
  double t = 0, tout = 1;
  errorMessage[0] = '\0';
  EXPECT_THROW(sodint(f, &neq, y.data(), &t, &tout, &itol, &state->rtol, &state->atol, &itask, &istate, &iopt,
                      state->rwork, &state->lrw, state->iwork, &state->liw, jac, &mf),
               NoCurrentProblem);
  EXPECT_EQ(errorMessage, std::string()) << "nothing was reported on the way out";

  const Solved after = solve(h, 0, 1, {1, 0});
  EXPECT_EQ(after.error, "");
  EXPECT_EQ(after.y, before.y);
}

// ---------------------------------------------------------------------------------------------
// Exception texts

TEST(DynamicTexts, EachFailureWithItsCollectedMessages) {
  const char* messages = "\n sodint-- mxstep (=i1) .lt. 0\n      in above message,  i1 =        -1";
  struct Case {
    int istate;
    std::string text;
  } cases[] = {
      {-1, "Too many iterations were required (SODINT error -1)."},
      {-2, "Too much accuracy was requested for this computer (SODINT error -2)."},
      {-3, "Illegal input was detected (SODINT error -3)."},
      {-4, "Repeated error test failures (SODINT error -4)."},
      {-5, "Repeated convergence test failures (SODINT error -5)."},
      {-6, "SODINT reports that EWT become zero (SODINT error -6)."},
      {-7, "Sparse solver error (SODINT error -7)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureText(c.istate, ""), c.text);
    EXPECT_EQ(failureText(c.istate, messages), c.text + "  " + messages);
    EXPECT_STREQ(finalErrorMessage, (c.text + "  " + messages).c_str());
  }
  EXPECT_EQ(failureText(-9, "x"), "Unknown SODINT error code -9.  Error: x");
  // A full collector still fits the buffer behind the longest known text (68 + 2 + 1000).
  const std::string full(1000, 'm');
  EXPECT_EQ(failureText(-2, full.c_str()), cases[1].text + "  " + full);
  EXPECT_EQ(failureText(-99, (full + full).c_str()).size(), static_cast<size_t>(FinalErrorMessageLength - 1));
}

// ---------------------------------------------------------------------------------------------
// Solves

// A random stiff network stored as the host stores it: columns in no particular order, a row now
// and then listed twice (the first listing holds the value, the second stays 0.0) and an entry
// never given a row; rates over eight orders of magnitude, every loss to a last compartment.
struct Network {
  Dynamic::Columns columns;
  std::vector<double> source;
};

Network randomNetwork(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, n - 2);
  std::uniform_real_distribution<double> exponent(-5, 3);
  Network net;
  net.columns.resize(n);
  net.source.assign(n, 0.0);
  for (int c = 0; c + 1 < n; ++c) {
    double out = 0;
    std::vector<Dynamic::Entry> entries;
    for (int k = 0; k < 3; ++k) {
      int r = pick(random);
      if (r == c) continue;
      double rate = std::pow(10.0, exponent(random));
      entries.push_back({r, rate});
      out += rate;
    }
    double loss = std::pow(10.0, exponent(random));
    entries.push_back({n - 1, loss});
    out += loss;
    entries.push_back({c, -out});
    std::shuffle(entries.begin(), entries.end(), random);
    net.columns[c] = entries;
    if (c % 5 == 0) net.source[c] = 1 + c;
  }
  return net;
}

// The bridge's solves, interval after interval with the order and symbolic factors kept, give what
// the integrator gives with the reference routines and fresh arrays, bit for bit.
TEST_F(Dynamic, SolvesMatchTheOperatorFormBitForBit) {
  const int n = 60;
  Network net = randomNetwork(n, 3);
  int64_t J = matrix(net.columns);
  int64_t s = vector(net.source);
  // Column 7 also lists row 2 with 0.0 and has an entry never given a row; neither changes a value.
  expectOk(quav_bridge::setColumnLength(J, 7, static_cast<int64_t>(net.columns[7].size()) + 2));
  for (size_t e = 0; e < net.columns[7].size(); ++e) {
    expectOk(quav_bridge::setEntryRow(J, 7, static_cast<int64_t>(e), net.columns[7][e].row));
    expectOk(quav_bridge::setMatrixValue(J, 7, net.columns[7][e].row, net.columns[7][e].value));
  }
  expectOk(quav_bridge::setEntryRow(J, 7, static_cast<int64_t>(net.columns[7].size()), 2));
  int nnz = 0;
  for (const auto& column : net.columns) nnz += static_cast<int>(column.size());
  int64_t h = problem(J, s, n, nnz + 2, 1e-12, 1e-4, 5000);

  BridgeStatus status;
  referenceJ = quav_bridge::liveMatrix(J, "test", status);
  referenceS = quav_bridge::liveVector(s, "test", status);
  SolverState* state = liveState(h, "test", status);
  ASSERT_NE(state, nullptr);

  std::vector<double> y(n, 0.0), expected(n, 0.0);
  const auto orderings = quav::ode::solverProfile().orderings;
  for (int interval = 0; interval < 4; ++interval) {
    const double t = interval * 10.0, tout = t + 10.0;
    Solved o = solve(h, t, tout, y);
    ASSERT_EQ(o.error, "");
    ASSERT_EQ(o.result, 2);
    std::vector<double> rwork(static_cast<size_t>(state->lrw));
    std::vector<int> iwork(30);
    iwork[5] = 5000;
    int neq = n, istate = 1, lrw = state->lrw, liw = 30;
    double rtol = 1e-4, atol = 1e-12, tr = t, to = tout;
    sodint(referenceF, &neq, expected.data(), &tr, &to, &itol, &rtol, &atol, &itask, &istate, &iopt, rwork.data(),
           &lrw, iwork.data(), &liw, referenceJac, &mf);
    ASSERT_EQ(istate, 2);
    for (int i = 0; i < n; ++i) ASSERT_EQ(o.y[i], expected[i]) << "interval " << interval << ", compartment " << i;
    for (int k = 11; k <= 26; ++k) EXPECT_EQ(state->iwork[k - 1], iwork[k - 1]) << "iwork(" << k << ")";
    y = o.y;
  }
  // The bridge ordered once; the reference, with fresh arrays, at every interval.
  EXPECT_EQ(quav::ode::solverProfile().orderings - orderings, 1 + 4);
}

// A new entry between two intervals changes the structure: the next interval orders afresh and
// still matches the reference.
TEST_F(Dynamic, AChangedStructureIsPreparedAfresh) {
  const int n = 20;
  Network net = randomNetwork(n, 9);
  int64_t J = matrix(net.columns);
  int64_t s = vector(net.source);
  int64_t h = problem(J, s, n, 4 * n + 4, 1e-12, 1e-4, 5000);
  BridgeStatus status;
  referenceJ = quav_bridge::liveMatrix(J, "test", status);
  referenceS = quav_bridge::liveVector(s, "test", status);
  SolverState* state = liveState(h, "test", status);

  std::vector<double> y(n, 0.0);
  ASSERT_EQ(solve(h, 0, 1, y).result, 2);
  // A transfer from compartment 0 into 19's neighbour, the host's way: column 0 rebuilt.
  net.columns[0].push_back({n - 2, 0.25});
  for (auto& entry : net.columns[0])
    if (entry.row == 0) entry.value -= 0.25;
  expectOk(quav_bridge::setColumnLength(J, 0, static_cast<int64_t>(net.columns[0].size())));
  for (size_t e = 0; e < net.columns[0].size(); ++e)
    expectOk(quav_bridge::setEntryRow(J, 0, static_cast<int64_t>(e), net.columns[0][e].row));
  for (const auto& entry : net.columns[0]) expectOk(quav_bridge::setMatrixValue(J, 0, entry.row, entry.value));

  const auto orderings = quav::ode::solverProfile().orderings;
  Solved o = solve(h, 1, 2, y);
  ASSERT_EQ(o.result, 2);
  EXPECT_EQ(quav::ode::solverProfile().orderings - orderings, 1);
  std::vector<double> expected(n, 0.0), rwork(static_cast<size_t>(state->lrw));
  std::vector<int> iwork(30);
  iwork[5] = 5000;
  int neq = n, istate = 1, lrw = state->lrw, liw = 30;
  double rtol = 1e-4, atol = 1e-12, tr = 1, to = 2;
  sodint(referenceF, &neq, expected.data(), &tr, &to, &itol, &rtol, &atol, &itask, &istate, &iopt, rwork.data(), &lrw,
         iwork.data(), &liw, referenceJac, &mf);
  EXPECT_EQ(o.y, expected);
}

// The integrator's failure reaches the host with its text and the values last reached.
TEST_F(Dynamic, AnIntegratorFailureCarriesItsMessagesAndTheValuesReached) {
  int64_t J = matrix({{{0, -1.0}, {1, 1.0}}, {}});
  int64_t s = vector({0, 0});
  int64_t h = problem(J, s, 2, 3, 1e-12, 1e-6, 3);  // three steps per interval
  Solved o = solve(h, 0, 100, {1, 0});
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(o.error.rfind("Too many iterations were required (SODINT error -1).  \n sodint-- at current t (=r1), mxstep "
                          "(=i1) steps",
                          0),
            0u)
      << o.error;
  EXPECT_LT(o.y[0], 1.0) << "the values reached, not those passed in";
  EXPECT_GT(o.y[1], 0.0);
  EXPECT_NEAR(o.y[0] + o.y[1], 1.0, 1e-12);
}

}  // namespace
