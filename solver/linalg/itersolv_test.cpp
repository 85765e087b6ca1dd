// The residual test and forward SOR: what the test records, systems whose solutions are known
// exactly, the iteration-count rule, singular systems with a kernel, and failures inside a solve.
#include "itersolv.h"

#include <limits>
#include <thread>

#include "linalg_test_support.h"

namespace linalg_test {
namespace {

class SolverTest : public LinalgTest {
 protected:
  void SetUp() override {
    LinalgTest::SetUp();
    SetRTCAccuracy(1e-8);
    SetRTCAuxProc(nullptr);
  }
  void TearDown() override {
    SetRTCAccuracy(1e-8);
    SetRTCAuxProc(nullptr);
    LinalgTest::TearDown();
  }
};

using ResidualTest = SolverTest;
using SORTest = SolverTest;

TEST_F(ResidualTest, TheTestComparesTheResidualWithTheRightHandSide) {
  struct Case {
    double rNorm, bNorm;
    bool stop;
    double lastAcc;
  };
  // eps 1e-8; a zero right-hand side passes only with a residual that vanishes against 1.
  const Case cases[] = {
      {0.5e-8, 1.0, true, 0.5e-8},
      {1e-8, 1.0, false, 1e-8},  // strictly below
      {2e-6, 100.0, false, 2e-8},
      {0.0, 0.0, true, 1.0},
      {1e-20, 0.0, true, 1.0},
      {1e-10, 0.0, false, 1.0},
      {std::numeric_limits<double>::quiet_NaN(), 1.0, false, std::numeric_limits<double>::quiet_NaN()},
  };
  int iter = 3;
  for (const Case& c : cases) {
    EXPECT_EQ(RTCResult(iter, c.rNorm, c.bNorm, SORForwIterId), c.stop) << c.rNorm << " " << c.bNorm;
    EXPECT_EQ(GetLastNoIter(), iter);
    EXPECT_EQ(LastNoIter, iter);
    if (std::isnan(c.lastAcc)) {
      EXPECT_TRUE(std::isnan(GetLastAccuracy()));
    } else {
      EXPECT_DOUBLE_EQ(GetLastAccuracy(), c.lastAcc);
    }
    ++iter;
  }
  SetRTCAccuracy(0.1);
  EXPECT_EQ(RTCEps, 0.1);
  EXPECT_TRUE(RTCResult(1, 0.05, 1.0, SORForwIterId));
}

struct Observed {
  int iter, method;
  double rNorm, bNorm;
};
std::vector<Observed> observed;
void Observe(int iter, double rNorm, double bNorm, int method) { observed.push_back({iter, method, rNorm, bNorm}); }

TEST_F(ResidualTest, APendingErrorStopsWithoutRecordingAndTheObserverSeesEveryTest) {
  observed.clear();
  SetRTCAuxProc(Observe);
  EXPECT_FALSE(RTCResult(7, 1.0, 2.0, CGIterId));
  ASSERT_EQ(observed.size(), 1u);
  EXPECT_EQ(observed[0].iter, 7);
  EXPECT_EQ(observed[0].method, 5);
  EXPECT_EQ(observed[0].rNorm, 1.0);
  EXPECT_EQ(observed[0].bNorm, 2.0);
  LAError(LASolverFailed, "CGIter", "Rho", nullptr, nullptr);
  EXPECT_TRUE(RTCResult(8, 1.0, 2.0, CGIterId));
  EXPECT_EQ(observed.size(), 1u);
  EXPECT_EQ(GetLastNoIter(), 7);
  EXPECT_EQ(GetLastAccuracy(), 0.5);
}

// What a bridge watches after each call of the observer (the host's own pending exception, say): the
// check follows whatever observer RTCAuxProc holds at the test, one the observer installed itself
// included, only on the thread that set it; when it asks to stop, the test raises the request to
// stop and passes. RTCAuxProc holds only what was set.
int checks = 0;
bool StopAtThirdCheck(void* context) {
  EXPECT_EQ(context, &checks);
  return ++checks == 3;
}
void ObserveAndReinstall(int iter, double rNorm, double bNorm, int method) {
  Observe(iter, rNorm, bNorm, method);
  SetRTCAuxProc(Observe);
}

TEST_F(ResidualTest, TheCheckAfterTheObserverFollowsWhateverIsSetOnItsOwnThread) {
  observed.clear();
  checks = 0;
  SetRTCAuxProc(ObserveAndReinstall);
  const RTCObserverCheck replaced = SetRTCObserverCheck({StopAtThirdCheck, &checks});
  EXPECT_FALSE(RTCResult(0, 1.0, 2.0, SORForwIterId));
  EXPECT_EQ(RTCAuxProc, &Observe);
  EXPECT_FALSE(RTCResult(1, 1.0, 2.0, SORForwIterId));
  std::thread([] { EXPECT_FALSE(RTCResult(5, 1.0, 2.0, CGIterId)); }).join();
  EXPECT_EQ(observed.size(), 3u);
  EXPECT_EQ(checks, 2);  // not after the other thread's test
  EXPECT_TRUE(RTCResult(2, 1.0, 2.0, SORForwIterId));
  EXPECT_EQ(LAResult(), LAUserBreak);
  EXPECT_EQ(GetLastNoIter(), 2);
  EXPECT_TRUE(RTCResult(3, 1.0, 2.0, SORForwIterId));  // nothing is called while the stop is pending
  EXPECT_EQ(observed.size(), 4u);
  ClearLAResult();
  SetRTCAuxProc(nullptr);
  EXPECT_FALSE(RTCResult(4, 1.0, 2.0, SORForwIterId));  // no observer, nothing to check
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(SetRTCObserverCheck(replaced).stop, &StopAtThirdCheck);
}

// x of a solve started from zeros.
std::vector<double> Solve(QMatrix* a, const std::vector<double>& b, int maxIter, double omega) {
  OwnedVector x("x", std::vector<double>(b.size(), 0.0));
  OwnedVector rhs("b", b);
  EXPECT_EQ(SORForwIter(a, &x.v, &rhs.v, maxIter, nullptr, omega), &x.v);
  return x.values();
}

TEST_F(SORTest, OneByOneSystemIsSolvedByTheFirstUpdate) {
  // -2 x = -4: the first update gives x = 2; the next test passes with count 1.
  OwnedQMatrix a("A", 1, false, LAByColumns, {{1, 1, -2}});
  EXPECT_EQ(Solve(&a.q, {-4}, 2, 1.0), (std::vector<double>{2}));
  EXPECT_EQ(GetLastNoIter(), 1);
  EXPECT_EQ(GetLastAccuracy(), 0.0);
  // One update allowed: its residual is never recomputed, so the last test fails at count 1.
  EXPECT_EQ(Solve(&a.q, {-4}, 1, 1.0), (std::vector<double>{2}));
  EXPECT_EQ(GetLastNoIter(), 1);
  EXPECT_EQ(GetLastAccuracy(), 1.0);
}

TEST_F(SORTest, GaussSeidelSolvesALowerTriangularSystemInOneSweep) {
  // [[2,0],[1,4]] x = (2, 9): x = (1, 2).
  for (int order : {LAByRows, LAByColumns}) {
    OwnedQMatrix a("A", 2, false, order, {{1, 1, 2}, {2, 1, 1}, {2, 2, 4}});
    EXPECT_EQ(Solve(&a.q, {2, 9}, 10, 1.0), (std::vector<double>{1, 2})) << order;
    EXPECT_EQ(GetLastNoIter(), 1);
    EXPECT_EQ(LAResult(), 0);
  }
}

TEST_F(SORTest, ConvergesOnDiagonallyDominantSystemsInEveryStorage) {
  // [[4,1,0],[1,4,1],[0,1,4]] (1,2,3) = (6,12,14); the non-symmetric one: [[5,1,2],[-1,6,1],[2,-1,7]] (1,2,3) = (13,14,21).
  const std::vector<Triple> symmetricUpper = {{1, 1, 4}, {1, 2, 1}, {2, 2, 4}, {2, 3, 1}, {3, 3, 4}};
  const std::vector<Triple> general = {{1, 1, 5}, {1, 2, 1}, {1, 3, 2}, {2, 1, -1}, {2, 2, 6},
                                       {2, 3, 1}, {3, 1, 2}, {3, 2, -1}, {3, 3, 7}};
  struct Case {
    bool symmetric;
    int order;
    std::vector<double> b;
  };
  const Case cases[] = {{true, LAByRows, {6, 12, 14}}, {true, LAByColumns, {6, 12, 14}},
                        {false, LAByRows, {13, 14, 21}}, {false, LAByColumns, {13, 14, 21}}};
  for (const Case& c : cases) {
    for (double omega : {1.0, 1.1, 0.8}) {
      OwnedQMatrix a("A", 3, c.symmetric, c.order, c.symmetric ? symmetricUpper : general);
      auto x = Solve(&a.q, c.b, 200, omega);
      ASSERT_EQ(LAResult(), 0);
      EXPECT_LT(GetLastNoIter(), 200);
      EXPECT_LT(GetLastAccuracy(), 1e-8);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], i + 1.0, 1e-7) << c.symmetric << c.order << " " << omega;
    }
  }
}

TEST_F(SORTest, TheCountRecordedFollowsTheTestBeforeTheUpdate) {
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {2, 1, 1}, {2, 2, 4}});
  struct Case {
    std::vector<double> b;
    int maxIter;
    std::vector<double> x;
    int lastNoIter;
  };
  const Case cases[] = {
      {{0, 0}, 5, {0, 0}, 0},   // zero b, zero x: stops at once
      {{0, 0}, 0, {0, 0}, 0},   // the count equals maxIter 0: a caller reads no convergence
      {{2, 9}, 0, {0, 0}, 0},   // no update allowed
      {{2, 9}, -3, {0, 0}, 0},  // a negative maximum: no update, count 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Solve(&a.q, c.b, c.maxIter, 1.0), c.x) << c.maxIter;
    EXPECT_EQ(GetLastNoIter(), c.lastNoIter) << c.maxIter;
  }

  observed.clear();
  SetRTCAuxProc(Observe);
  Solve(&a.q, {2, 9}, 3, 1.0);
  ASSERT_EQ(observed.size(), 2u);  // count 0 fails, count 1 passes
  EXPECT_EQ(observed[0].iter, 0);
  EXPECT_EQ(observed[0].method, SORForwIterId);
  EXPECT_DOUBLE_EQ(observed[0].rNorm, std::sqrt(85.0));
  EXPECT_DOUBLE_EQ(observed[0].bNorm, std::sqrt(85.0));
  EXPECT_EQ(observed[1].iter, 1);
  EXPECT_EQ(observed[1].rNorm, 0.0);
}

TEST_F(SORTest, AStartingGuessIsUsedAndAnExactOneNeedsNoUpdate) {
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {2, 1, 1}, {2, 2, 4}});
  OwnedVector b("b", {2, 9});
  OwnedVector exact("x", {1, 2});
  SORForwIter(&a.q, &exact.v, &b.v, 10, nullptr, 1.0);
  EXPECT_EQ(exact.values(), (std::vector<double>{1, 2}));
  EXPECT_EQ(GetLastNoIter(), 0);
  OwnedVector guess("x", {100, -100});
  SORForwIter(&a.q, &guess.v, &b.v, 10, nullptr, 1.0);
  EXPECT_EQ(guess.values(), (std::vector<double>{1, 2}));
  EXPECT_EQ(GetLastNoIter(), 1);
}

TEST_F(SORTest, ASingularSystemStaysOrthogonalToItsKernel) {
  // [[1,-1],[-1,1]] x = (1,-1): solutions (0.5,-0.5) + c(1,1). One Gauss-Seidel update gives (1, 0),
  // whose constant part is removed: (0.5, -0.5), an exact solution.
  OwnedQMatrix a("A", 2, true, LAByRows, {{1, 1, 1}, {1, 2, -1}, {2, 2, 1}});
  OwnedVector unit("k", {1, 1});
  Q_SetKer(&a.q, &unit.v, nullptr);
  EXPECT_EQ(Solve(&a.q, {1, -1}, 10, 1.0), (std::vector<double>{0.5, -0.5}));
  EXPECT_EQ(GetLastNoIter(), 1);
  // A starting guess is projected before the first residual.
  OwnedVector b("b", {1, -1});
  OwnedVector x("x", {3.5, 2.5});
  SORForwIter(&a.q, &x.v, &b.v, 10, nullptr, 1.0);
  EXPECT_EQ(x.values(), (std::vector<double>{0.5, -0.5}));
  EXPECT_EQ(GetLastNoIter(), 0);
}

TEST_F(SORTest, AFailureInsideTheSweepStopsItWithTheErrorPending) {
  // Column 2 has no diagonal: the first update cannot be made.
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {2, 1, 1}});
  EXPECT_EQ(Solve(&a.q, {2, 9}, 10, 1.0), (std::vector<double>{0, 0}));
  EXPECT_EQ(LAResult(), LAZeroInDiagonal);
  EXPECT_EQ(GetLastNoIter(), 0);
  ClearLAResult();

  // Dimensions that do not agree, and an error pending before the solve.
  OwnedQMatrix b("B", 2, false, LAByColumns, {{1, 1, 2}, {2, 2, 4}});
  OwnedVector x3("x", {1, 1, 1});
  OwnedVector b2("b", {1, 1});
  OwnedVector x2("x", {0, 0});
  SORForwIter(&b.q, &x3.v, &b2.v, 10, nullptr, 1.0);
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  EXPECT_EQ(x3.values(), (std::vector<double>{1, 1, 1}));
  SORForwIter(&b.q, &x2.v, &b2.v, 10, nullptr, 1.0);
  EXPECT_EQ(x2.values(), (std::vector<double>{0, 0}));

  // Out of memory at any point of a solve: the error is pending and nothing leaks.
  ClearLAResult();
  OwnedVector x("x", {0, 0});
  OwnedVector rhs("b", {2, 8});
  LAFailAllocationAt(-1);
  SORForwIter(&b.q, &x.v, &rhs.v, 10, nullptr, 1.0);
  ASSERT_EQ(LAResult(), 0);
  EXPECT_EQ(x.values(), (std::vector<double>{1, 2}));
  long requests = LAAllocationsRequested();
  ASSERT_GT(requests, 20);
  for (long failAt = 0; failAt < requests; ++failAt) {
    ClearLAResult();
    V_SetAllCmp(&x.v, 0.0);
    LAFailAllocationAt(failAt);
    SORForwIter(&b.q, &x.v, &rhs.v, 10, nullptr, 1.0);
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
  }
}

TEST_F(SORTest, AHeldTemporaryRightHandSideKeepsItsComponents) {
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {2, 1, 1}, {2, 2, 4}});
  OwnedVector half("h", {1, 4.5});
  Held b(Mul_SV(2.0, &half.v));
  Held sum(Add_VV(b.v, Mul_SV(0.0, &half.v)));  // a result vector (2, 9) that the test holds
  OwnedVector x("x", {0, 0});
  SORForwIter(&a.q, &x.v, sum.v, 10, nullptr, 1.0);
  EXPECT_EQ(x.values(), (std::vector<double>{1, 2}));
  EXPECT_EQ(Components(sum.v), (std::vector<double>{2, 9}));
}

}  // namespace
}  // namespace linalg_test
