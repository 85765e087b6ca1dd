// The eigenvalue estimates against the exact eigenvalues (singular values, for a non-symmetric
// matrix) of small matrices, with and without a preconditioner; the safety margin of the smallest;
// the estimate kept for its preconditioner and omega; errors.
#include "eigenval.h"

#include <cmath>

#include "precond.h"
#include "solver_test_support.h"

namespace linalg_test {
namespace {

using EigenvalueEstimates = SolverFixture;

// The 5 x 5 Laplacian tridiag(-1, 2, -1): eigenvalues 2 - 2·cos(k·pi/6), k = 1..5.
const double Pi = std::acos(-1.0);
const double LaplaceMin = 2.0 - 2.0 * std::cos(Pi / 6.0);  // 2 - sqrt(3)
const double LaplaceMax = 2.0 - 2.0 * std::cos(5.0 * Pi / 6.0);  // 2 + sqrt(3)

TEST_F(EigenvalueEstimates, SmallMatricesGiveTheirExactExtremesWithTheMarginBelow) {
  // The margin: symmetric min·(1 - j·eps); non-symmetric (1 - sqrt(j)·eps)·sqrt(min of A^T·A).
  // One component: j = 1. diag(1, 4): two Lanczos steps (j = 2) find both exactly.
  struct Case {
    const char* name;
    LAIndex n;
    bool symmetric;
    std::vector<Triple> triples;
    double min, max;
  };
  const double eps = 1e-4;
  const Case cases[] = {
      {"[3]", 1, true, {{1, 1, 3}}, 3 * (1 - eps), 3},
      {"[3], non-symmetric", 1, false, {{1, 1, 3}}, 3 * (1 - eps), 3},
      {"diag(1, 4)", 2, true, {{1, 1, 1}, {2, 2, 4}}, 1 - 2 * eps, 4},
      {"diag(1, 4), non-symmetric", 2, false, {{1, 1, 1}, {2, 2, 4}}, 1 - std::sqrt(2.0) * eps, 4},
  };
  for (const Case& c : cases) {
    for (int order : {LAByRows, LAByColumns}) {
      OwnedQMatrix a("A", c.n, c.symmetric, order, c.triples);
      EXPECT_NEAR(GetMinEigenval(&a.q, nullptr, 1.0), c.min, 1e-5 * c.min) << c.name;
      EXPECT_NEAR(GetMaxEigenval(&a.q, nullptr, 1.0), c.max, 1e-5 * c.max) << c.name;
      EXPECT_EQ(LAResult(), 0);
    }
  }
}

TEST_F(EigenvalueEstimates, TheLaplacianAndItsPreconditionedFormsMatchTheirSpectra) {
  // Tight accuracy, so that estimate and margin are within 1e-8 of the exact values. Jacobi with
  // omega takes M = Diag(A)/omega = (2/omega)·I: the spectrum times omega/2. The incomplete factor of
  // a tridiagonal matrix is exact: M^-1·A = I. Stored with both triangles the matrix is read as
  // non-symmetric: the estimates are its singular values, here the absolute eigenvalues.
  SetEigenvalAccuracy(1e-10);
  struct Case {
    const char* name;
    PrecondProcType precond;
    double omega, scale;
  };
  const Case cases[] = {{"none", nullptr, 1.0, 1.0},
                        {"Jacobi", JacobiPrecond, 1.0, 0.5},
                        {"Jacobi, omega 1/2", JacobiPrecond, 0.5, 0.25}};
  for (bool symmetric : {true, false}) {
    std::vector<Triple> triples = TridiagonalUpper(5, 2, -1);
    if (!symmetric) triples = Mirrored(triples);
    for (int order : {LAByRows, LAByColumns}) {
      for (const Case& c : cases) {
        OwnedQMatrix a("A", 5, symmetric, order, triples);
        double min = GetMinEigenval(&a.q, c.precond, c.omega);
        double max = GetMaxEigenval(&a.q, c.precond, c.omega);
        ASSERT_EQ(LAResult(), 0);
        EXPECT_NEAR(min, c.scale * LaplaceMin, 1e-8) << c.name << symmetric << order;
        EXPECT_LE(min, c.scale * LaplaceMin) << c.name << symmetric << order;
        EXPECT_NEAR(max, c.scale * LaplaceMax, 1e-8) << c.name << symmetric << order;
      }
      OwnedQMatrix a("A", 5, symmetric, order, triples);
      EXPECT_NEAR(GetMinEigenval(&a.q, ILUPrecond, 1.0), 1.0, 1e-8);
      EXPECT_NEAR(GetMaxEigenval(&a.q, ILUPrecond, 1.0), 1.0, 1e-8);
    }
  }
}

TEST_F(EigenvalueEstimates, ANonSymmetricMatrixGivesItsSingularValues) {
  // [[2,1],[0,3]]: A^T·A = [[4,2],[2,10]] has eigenvalues 7 -/+ sqrt(13), so the singular values
  // are sqrt(7 -/+ sqrt(13)) = 1.842..., 3.256...; they enclose the eigenvalues 2 and 3.
  SetEigenvalAccuracy(1e-10);
  for (int order : {LAByRows, LAByColumns}) {
    OwnedQMatrix a("A", 2, false, order, {{1, 1, 2}, {1, 2, 1}, {2, 2, 3}});
    EXPECT_NEAR(GetMinEigenval(&a.q, nullptr, 1.0), std::sqrt(7.0 - std::sqrt(13.0)), 1e-8);
    EXPECT_NEAR(GetMaxEigenval(&a.q, nullptr, 1.0), std::sqrt(7.0 + std::sqrt(13.0)), 1e-8);
    // SSOR with omega 1 of an upper triangular matrix is the matrix itself, (D+0)·D^-1·(D+U):
    // M^-1·A = I, whose singular values are 1 (the normal matrix needs M^-T, not M^-1, to see it).
    EXPECT_NEAR(GetMinEigenval(&a.q, SSORPrecond, 1.0), 1.0, 1e-8);
    EXPECT_NEAR(GetMaxEigenval(&a.q, SSORPrecond, 1.0), 1.0, 1e-8);
  }
}

TEST_F(EigenvalueEstimates, TheEstimateIsKeptForItsPreconditionerAndOmega) {
  SetEigenvalAccuracy(1e-10);
  OwnedQMatrix a("A", 5, true, LAByRows, TridiagonalUpper(5, 2, -1));
  double first = GetMinEigenval(&a.q, JacobiPrecond, 1.0);
  ASSERT_NE(a.q.EigenvalInfo, nullptr);
  EXPECT_EQ(a.q.EigenvalInfo->PrecondProcUsed, JacobiPrecond);
  EXPECT_EQ(a.q.EigenvalInfo->OmegaPrecondUsed, 1.0);
  // Asked again, for either end, nothing is estimated (no work vector is allocated), even after
  // A's values change.
  Q_SetEntry(&a.q, 1, 0, 1, 20.0);
  LAFailAllocationAt(-1);
  EXPECT_EQ(GetMinEigenval(&a.q, JacobiPrecond, 1.0), first);
  EXPECT_NEAR(GetMaxEigenval(&a.q, JacobiPrecond, 1.0), 0.5 * LaplaceMax, 1e-8);
  EXPECT_EQ(LAAllocationsRequested(), 0);
  // Another omega or preconditioner: estimated again, now of the changed matrix.
  Q_SetEntry(&a.q, 1, 0, 1, 2.0);
  EXPECT_NEAR(GetMinEigenval(&a.q, JacobiPrecond, 0.5), 0.25 * LaplaceMin, 1e-8);
  EXPECT_GT(LAAllocationsRequested(), 0);
  EXPECT_NEAR(GetMinEigenval(&a.q, nullptr, 0.5), LaplaceMin, 1e-8);
  EXPECT_EQ(a.q.EigenvalInfo->PrecondProcUsed, nullptr);
}

TEST_F(EigenvalueEstimates, ErrorsGiveOneAndKeepNoEstimate) {
  OwnedQMatrix a("A", 5, true, LAByRows, TridiagonalUpper(5, 2, -1));
  LABreak();
  EXPECT_EQ(GetMinEigenval(&a.q, nullptr, 1.0), 1.0);
  EXPECT_EQ(GetMaxEigenval(&a.q, nullptr, 1.0), 1.0);
  EXPECT_EQ(a.q.EigenvalInfo, nullptr);
  ClearLAResult();

  // Out of memory anywhere in an estimate: the error is pending, and the estimate that failed is not
  // kept, so that the next request makes a proper one.
  LAFailAllocationAt(-1);
  GetMinEigenval(&a.q, JacobiPrecond, 1.0);
  long requests = LAAllocationsRequested();
  ASSERT_GT(requests, 3);
  for (long failAt = 0; failAt < requests; ++failAt) {
    OwnedQMatrix b("B", 5, true, LAByRows, TridiagonalUpper(5, 2, -1));
    ClearLAResult();
    LAFailAllocationAt(failAt);
    EXPECT_EQ(GetMinEigenval(&b.q, JacobiPrecond, 1.0), 1.0) << failAt;
    LAFailAllocationAt(-1);
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    EXPECT_EQ(b.q.EigenvalInfo, nullptr) << failAt;
    ClearLAResult();
    EXPECT_NEAR(GetMaxEigenval(&b.q, JacobiPrecond, 1.0), 0.5 * LaplaceMax, 1e-4) << failAt;
  }
}

}  // namespace
}  // namespace linalg_test
