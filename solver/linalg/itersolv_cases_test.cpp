// Solver cases worked by hand: conjugate gradients on a 2 x 2 system, the breakdown of each
// biconjugate method with the scalar it names, GMRES restarts, one-component systems, singular
// systems with a known kernel, and a Chebyshev run far beyond convergence.
#include <cmath>
#include <string>

#include "precond.h"
#include "solver_test_support.h"

namespace linalg_test {
namespace {

using SolverCases = SolverFixture;

TEST_F(SolverCases, ConjugateGradientsSolveTheTwoByTwoExampleInTwoIterations) {
  // [[4,1],[1,3]] x = (1,2): x = (1/11, 7/11) (Cramer's rule, determinant 11).
  for (int order : {LAByRows, LAByColumns}) {
    OwnedQMatrix a("A", 2, true, order, {{1, 1, 4}, {1, 2, 1}, {2, 2, 3}});
    OwnedVector x("x", {0, 0});
    OwnedVector b("b", {1, 2});
    RecordedTests().clear();
    SetRTCAuxProc(RecordTest);
    CGIter(&a.q, &x.v, &b.v, 10, nullptr, 1.0);
    EXPECT_EQ(LAResult(), 0);
    EXPECT_LE(GetLastNoIter(), 2);
    EXPECT_EQ(RecordedTests().back().iter, GetLastNoIter());
    EXPECT_NEAR(x.values()[0], 1.0 / 11, 1e-14);
    EXPECT_NEAR(x.values()[1], 7.0 / 11, 1e-14);
  }
}

TEST_F(SolverCases, EachBiconjugateMethodNamesTheScalarThatVanished) {
  struct Case {
    const char* name;
    IterProcType proc;
    LAIndex n;
    std::vector<Triple> triples;
    std::vector<double> b;
    const char* raised;
    std::vector<double> x;  // after the iterations before the breakdown
  };
  // All with b = e1 and x = 0, worked by hand in exact (integer) arithmetic.
  const Case cases[] = {
      // [[1,0],[1,1]]: p = r = (1,0), alpha = 1, x = (1,0), r = (0,-1), shadow r_ = (1,0) - A^T(1,0) = 0,
      // so rho = z·r_ = 0 in the second iteration.
      {"BiCG", BiCGIter, 2, {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}}, {1, 0}, "in BiCGIter for Rho:", {1, 0}},
      // The same matrix: w_ = A^T·q - beta·w = (1,0) - (1,0) vanishes, so xi = 0 next; after the first
      // step theta = 1, gamma^2 = 1/2, eta = 1/2 and x = eta·p = (1/2, 0).
      {"QMR", QMRIter, 2, {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}}, {1, 0}, "in QMRIter for Rho, Xi:", {0.5, 0}},
      // [[2,1,-1],[1,2,0],[1,0,2]]: v_ = (0,1,1) and w_ = (0,1,-1) after the first step, so
      // delta = z·y = 0 next; eps = beta = 2, eta = 1/3, x = (1/3, 0, 0).
      {"QMR",
       QMRIter,
       3,
       {{1, 1, 2}, {1, 2, 1}, {1, 3, -1}, {2, 1, 1}, {2, 2, 2}, {3, 1, 1}, {3, 3, 2}},
       {1, 0, 0},
       "in QMRIter for Delta:",
       {1.0 / 3, 0, 0}},
      // [[-2,0],[-2,-1]]: v_ = (-2,-2), alpha = -1/2, q = (0,-1), u_ = (1,-1), x = (-1/2, 1/2),
      // r = (0,-1/2), and rho = r_·r = (1,0)·(0,-1/2) = 0.
      {"CGS", CGSIter, 2, {{1, 1, -2}, {2, 1, -2}, {2, 2, -1}}, {1, 0}, "in CGSIter for Rho:", {-0.5, 0.5}},
      // [[-1,-1,-1],[-1,-1,0],[1,-1,-1]]: v = (-1,-1,1), alpha = -1, s = (0,-1,1), t = (0,1,0),
      // omega = -1, x = alpha·p + omega·s = (-1,1,-1), r = (0,0,1), rho = (1,0,0)·r = 0.
      {"BiCGSTAB",
       BiCGSTABIter,
       3,
       {{1, 1, -1}, {1, 2, -1}, {1, 3, -1}, {2, 1, -1}, {2, 2, -1}, {3, 1, 1}, {3, 2, -1}, {3, 3, -1}},
       {1, 0, 0},
       "in BiCGSTABIter for Rho:",
       {-1, 1, -1}},
  };
  for (const Case& c : cases) {
    for (int order : {LAByRows, LAByColumns}) {
      ClearLAResult();
      OwnedQMatrix a("A", c.n, false, order, c.triples);
      OwnedVector x("x", std::vector<double>(static_cast<size_t>(c.n), 0.0));
      OwnedVector b("b", c.b);
      c.proc(&a.q, &x.v, &b.v, 10, nullptr, 1.0);
      EXPECT_EQ(LAResult(), LASolverFailed) << c.name;
      EXPECT_EQ(Raised(), c.raised) << c.name;
      EXPECT_EQ(GetLastNoIter(), 1) << c.name;
      EXPECT_LT(MaxDifference(x.values(), c.x), 1e-15) << c.name << " " << order;
    }
  }
}

TEST_F(SolverCases, GMRESWithRestartLengthOneRestartsAfterEveryStep) {
  // [[4,1],[1,3]], b = (1,2). One step from 0 minimises the residual along r0 = (1,2):
  // alpha = r0·A·r0 / |A·r0|^2 = 20/85, x1 = (4/17, 8/17); the second along r1 = (-7/17, 6/17):
  // alpha = 220/605 = 4/11, x2 = (16/187, 112/187), short of the solution (17/187, 119/187) that
  // two steps without restart reach.
  struct Case {
    int restart, maxIter;
    std::vector<double> x;
  };
  const Case cases[] = {{1, 1, {4.0 / 17, 8.0 / 17}},
                        {1, 2, {16.0 / 187, 112.0 / 187}},
                        {10, 2, {17.0 / 187, 119.0 / 187}}};
  for (const Case& c : cases) {
    SetGMRESRestart(c.restart);
    OwnedQMatrix a("A", 2, true, LAByRows, {{1, 1, 4}, {1, 2, 1}, {2, 2, 3}});
    OwnedVector x("x", {0, 0});
    OwnedVector b("b", {1, 2});
    GMRESIter(&a.q, &x.v, &b.v, c.maxIter, nullptr, 1.0);
    EXPECT_EQ(LAResult(), 0);
    EXPECT_LT(MaxDifference(x.values(), c.x), 1e-14) << c.restart << " " << c.maxIter;
  }

  // No step per cycle would restart for ever.
  SetGMRESRestart(0);
  OwnedQMatrix a("A", 2, true, LAByRows, {{1, 1, 4}, {1, 2, 1}, {2, 2, 3}});
  OwnedVector x("x", {0, 0});
  OwnedVector b("b", {1, 2});
  GMRESIter(&a.q, &x.v, &b.v, 5, nullptr, 1.0);
  EXPECT_EQ(LAResult(), LAIndexOutOfRange);
  EXPECT_EQ(Raised(), "in GMRESIter for GMRESSteps:");
  EXPECT_EQ(x.values(), (std::vector<double>{0, 0}));
}

const struct {
  const char* name;
  IterProcType proc;
  bool preconditioned;
} AllSolvers[] = {{"JacobiIter", JacobiIter, false},  {"SORForwIter", SORForwIter, false},
                  {"SORBackwIter", SORBackwIter, false}, {"SSORIter", SSORIter, false},
                  {"ChebyshevIter", ChebyshevIter, true}, {"CGIter", CGIter, true},
                  {"CGNIter", CGNIter, true},          {"GMRESIter", GMRESIter, true},
                  {"BiCGIter", BiCGIter, true},        {"QMRIter", QMRIter, true},
                  {"CGSIter", CGSIter, true},          {"BiCGSTABIter", BiCGSTABIter, true}};

TEST_F(SolverCases, AOneComponentSystemIsSolvedWithoutBreakdown) {
  // 2·x = 4. The first step solves it; what follows divides by quantities that vanish with the
  // residual (GMRES's next basis norm, BiCGSTAB's t·t) and must not turn x into NaN.
  for (const auto& solver : AllSolvers) {
    for (PrecondProcType precond : {static_cast<PrecondProcType>(nullptr), JacobiPrecond, ILUPrecond}) {
      if (!solver.preconditioned && precond != nullptr) continue;
      OwnedQMatrix a("A", 1, true, LAByRows, {{1, 1, 2}});
      OwnedVector x("x", {0});
      OwnedVector b("b", {4});
      solver.proc(&a.q, &x.v, &b.v, 50, precond, 1.0);
      EXPECT_EQ(LAResult(), 0) << solver.name;
      EXPECT_NEAR(x.values()[0], 2.0, 1e-7) << solver.name;
      EXPECT_LT(GetLastAccuracy(), 1e-8) << solver.name;
    }
  }
}

TEST_F(SolverCases, ASingularSystemIsSolvedFreeOfItsKernel) {
  // The Neumann Laplacian [[1,-1,0],[-1,2,-1],[0,-1,1]] has the constant kernel and eigenvalues
  // 0, 1, 3. b = (1,0,-1) = A·(1,0,-1), and (1,0,-1) is the solution orthogonal to the kernel.
  // Jacobi is damped (omega 1/2): undamped, its iteration matrix has the eigenvalue -1 here.
  const std::vector<double> solution = {1, 0, -1};
  for (const auto& solver : AllSolvers) {
    for (PrecondProcType precond : {static_cast<PrecondProcType>(nullptr), ILUPrecond}) {
      if (!solver.preconditioned && precond != nullptr) continue;
      for (const std::vector<double>& start : {std::vector<double>{0, 0, 0}, std::vector<double>{4, 3, 2}}) {
        std::string what = std::string(solver.name) + (precond ? " ILU" : "") + " from " + std::to_string(start[0]);
        OwnedQMatrix a("A", 3, true, LAByColumns, {{1, 1, 1}, {1, 2, -1}, {2, 2, 2}, {2, 3, -1}, {3, 3, 1}});
        OwnedVector unit("k", {1, 1, 1});
        Q_SetKer(&a.q, &unit.v, nullptr);
        OwnedVector x("x", start);
        OwnedVector b("b", {1, 0, -1});
        solver.proc(&a.q, &x.v, &b.v, 200, precond, solver.proc == JacobiIter ? 0.5 : 1.0);
        ASSERT_EQ(LAResult(), 0) << what << ": " << Described();
        EXPECT_LT(MaxDifference(x.values(), solution), 1e-6) << what;
        EXPECT_LT(GetLastAccuracy(), 1e-8) << what;
      }
    }
  }
}

TEST_F(SolverCases, CGNSolvesSingularSystemsWithTheirKernelsUnderEveryPreconditioner) {
  // CG on the normal equations takes its step length from ||M^-1·A·p||^2 (||A·p||^2 without a
  // preconditioner); a projected image would be shorter, the step longer, and the iterates grow
  // without bound. Finite termination: n steps at most in exact arithmetic.
  struct Case {
    const char* name;
    bool symmetric;
    std::vector<Triple> triples;
    std::vector<double> rightKernel, leftKernel, solution, b;
  };
  // A weighted Neumann Laplacian (rows sum to 0: kernel (1,1,1,1)); (1,-2,3,-2) sums to 0, and
  // b = A·(1,-2,3,-2) = (1+2, -1-6-6, 4+15+6, -9-6) = (3, -13, 25, -15).
  const std::vector<Triple> laplacian = {{1, 1, 1}, {1, 2, -1}, {2, 2, 3},  {2, 3, -2},
                                         {3, 3, 5}, {3, 4, -3}, {4, 4, 3}};
  // [[2,-1,-1],[-1,1,0],[-2,0,2]]: rows sum to 0 (right kernel (1,1,1)); (2,2,1)·A = 0 column by
  // column (left kernel). (1,0,-1) sums to 0, and b = A·(1,0,-1) = (2+1, -1, -2-2) = (3, -1, -4).
  const std::vector<Triple> nonSymmetric = {{1, 1, 2},  {1, 2, -1}, {1, 3, -1}, {2, 1, -1},
                                            {2, 2, 1},  {3, 1, -2}, {3, 3, 2}};
  const Case cases[] = {
      {"Laplacian, symmetric", true, laplacian, {1, 1, 1, 1}, {}, {1, -2, 3, -2}, {3, -13, 25, -15}},
      {"Laplacian, both triangles", false, Mirrored(laplacian), {1, 1, 1, 1}, {1, 1, 1, 1}, {1, -2, 3, -2},
       {3, -13, 25, -15}},
      {"non-symmetric, kernels apart", false, nonSymmetric, {1, 1, 1}, {2, 2, 1}, {1, 0, -1}, {3, -1, -4}},
  };
  const struct {
    const char* name;
    PrecondProcType proc;
    double omega;
  } preconditioners[] = {{"none", nullptr, 1.0},
                         {"Jacobi", JacobiPrecond, 1.0},
                         {"SSOR", SSORPrecond, 1.4},
                         {"ILU", ILUPrecond, 1.0}};
  for (const Case& c : cases) {
    for (const auto& precond : preconditioners) {
      for (int order : {LAByRows, LAByColumns}) {
        std::string what = std::string(c.name) + " / " + precond.name + " / order " + std::to_string(order);
        LAIndex n = static_cast<LAIndex>(c.b.size());
        OwnedQMatrix a("A", n, c.symmetric, order, c.triples);
        OwnedVector right("k", c.rightKernel);
        OwnedVector left("l", c.symmetric ? c.rightKernel : c.leftKernel);
        Q_SetKer(&a.q, &right.v, &left.v);
        OwnedVector x("x", std::vector<double>(c.b.size(), 0.0));
        OwnedVector b("b", c.b);
        CGNIter(&a.q, &x.v, &b.v, 100, precond.proc, precond.omega);
        ASSERT_EQ(LAResult(), 0) << what << ": " << Described();
        EXPECT_LT(MaxDifference(x.values(), c.solution), 1e-8) << what;
        EXPECT_LT(GetLastAccuracy(), 1e-8) << what;
        EXPECT_LE(GetLastNoIter(), n) << what;
      }
    }
  }
}

TEST_F(SolverCases, GMRESStopsWhenOnlyTheKernelPartOfTheResidualIsLeft) {
  // b = (2,1,0) = (1,0,-1) + (1,1,1): the kernel part can never be matched, so the true residual
  // stays at |(1,1,1)| / |b| = sqrt(3/5) while the residual freed of the kernel vanishes. GMRES solves
  // the rest, x = (1,0,-1), and returns (a cycle that can make no step ends the iteration); the last
  // test it records is that of the residual freed of the kernel.
  OwnedQMatrix a("A", 3, true, LAByRows, {{1, 1, 1}, {1, 2, -1}, {2, 2, 2}, {2, 3, -1}, {3, 3, 1}});
  OwnedVector unit("k", {1, 1, 1});
  Q_SetKer(&a.q, &unit.v, nullptr);
  OwnedVector x("x", {0, 0, 0});
  OwnedVector b("b", {2, 1, 0});
  RecordedTests().clear();
  SetRTCAuxProc(RecordTest);
  GMRESIter(&a.q, &x.v, &b.v, 100, nullptr, 1.0);
  EXPECT_EQ(LAResult(), 0);
  EXPECT_LT(MaxDifference(x.values(), {1, 0, -1}), 1e-8);
  ASSERT_GE(RecordedTests().size(), 2u);
  const TestRecord& outer = RecordedTests()[RecordedTests().size() - 2];
  EXPECT_NEAR(outer.rNorm / outer.bNorm, std::sqrt(3.0 / 5.0), 1e-8);
  EXPECT_LT(GetLastAccuracy(), 1e-8);
  EXPECT_LT(GetLastNoIter(), 100);
}

TEST_F(SolverCases, ChebyshevKeepsItsEstimatesAndStaysFiniteFarBeyondConvergence) {
  // An accuracy of 0 is never reached: 3000 iterations take T_k(d/c) far past the largest double
  // (it grows at least 2.2-fold an iteration here), which must not turn the iterates into NaN.
  const std::vector<double> solution = {1, -2, 3, 0.5, -1};
  SetRTCAccuracy(0.0);
  OwnedQMatrix a("A", 5, true, LAByRows, SpdUpper());
  OwnedVector x("x", {0, 0, 0, 0, 0});
  OwnedVector b("b", DenseTimes(Dense(5, SpdUpper(), true), solution));
  ChebyshevIter(&a.q, &x.v, &b.v, 3000, JacobiPrecond, 1.0);
  EXPECT_EQ(LAResult(), 0);
  EXPECT_EQ(GetLastNoIter(), 3000);
  EXPECT_LT(MaxDifference(x.values(), solution), 1e-12);
  ASSERT_NE(a.q.EigenvalInfo, nullptr);
  EXPECT_EQ(a.q.EigenvalInfo->PrecondProcUsed, JacobiPrecond);
  EXPECT_EQ(a.q.EigenvalInfo->OmegaPrecondUsed, 1.0);
}

}  // namespace
}  // namespace linalg_test
