// Multigrid on the 1-D Poisson problem with two levels: the cycle iteration (with a prolongation and
// with the transposed restriction in its place), the nested iteration, CG preconditioned by cycles
// and by BPX, what one cycle calls on each level, and errors.
#include "mlsolv.h"

#include <string>

#include "precond.h"
#include "solver_test_support.h"

namespace linalg_test {
namespace {

using Multigrid = SolverFixture;

constexpr LAIndex Fine = 7, Coarse = 3;

// A rectangular matrix stored by rows from (row, column, value) triples.
void BuildMatrix(Matrix* m, const char* name, LAIndex rows, LAIndex clms, const std::vector<Triple>& triples) {
  M_Constr(m, name, rows, clms, LAByRows, LANormal, true);
  for (LAIndex i = 1; i <= rows; ++i) {
    std::vector<Triple> line;
    for (const Triple& t : triples) {
      if (t.row == i) line.push_back(t);
    }
    M_SetLen(m, i, static_cast<LAIndex>(line.size()));
    for (size_t e = 0; e < line.size(); ++e) M_SetEntry(m, i, static_cast<LAIndex>(e), line[e].clm, line[e].val);
  }
}

// Linear interpolation from the 3 coarse points (fine points 2, 4, 6) to the 7 fine ones, scaled.
std::vector<Triple> Interpolation(double scale, bool transposed) {
  std::vector<Triple> t;
  for (LAIndex j = 1; j <= Coarse; ++j) {
    for (LAIndex d = -1; d <= 1; ++d) {
      double w = scale * (d == 0 ? 1.0 : 0.5);
      LAIndex i = 2 * j + d;
      t.push_back(transposed ? Triple{j, i, w} : Triple{i, j, w});
    }
  }
  return t;
}

// Level 1: A = tridiag(-1, 2, -1) of dimension 7; level 0: its Galerkin operator R·A·P of
// dimension 3. With P the interpolation and R = P^T/2 (full weighting), R·A·P = tridiag(-1, 2, -1)/4
// (A·P·e_j is 1 at fine point 2j and -1/2 at 2j-/+2, so P^T·A·P = tridiag(-1/2, 1, -1/2)). Without
// P, R = P^T and R^T = P prolongs: R·A·P = tridiag(-1/2, 1, -1/2).
struct TwoLevels {
  QMatrix A[2];
  Vector x[2], b[2];
  Matrix R[1], P[2];
  bool withP;
  explicit TwoLevels(bool withProlongation) : withP(withProlongation) {
    std::vector<Triple> fine = TridiagonalUpper(Fine, 2, -1);
    std::vector<Triple> coarse = TridiagonalUpper(Coarse, withP ? 0.5 : 1.0, withP ? -0.25 : -0.5);
    BuildQMatrix(&A[0], "A0", Coarse, true, LAByRows, coarse);
    BuildQMatrix(&A[1], "A1", Fine, true, LAByRows, fine);
    V_Constr(&x[0], "x0", Coarse, LANormal, true);
    V_Constr(&b[0], "b0", Coarse, LANormal, true);
    V_Constr(&x[1], "x1", Fine, LANormal, true);
    V_Constr(&b[1], "b1", Fine, LANormal, true);
    for (Vector* v : {&x[0], &b[0], &x[1], &b[1]}) V_SetAllCmp(v, 0.0);
    BuildMatrix(&R[0], "R0", Coarse, Fine, Interpolation(withP ? 0.5 : 1.0, true));
    BuildMatrix(&P[0], "P0", 0, 0, {});
    BuildMatrix(&P[1], "P1", Fine, Coarse, Interpolation(1.0, false));
  }
  ~TwoLevels() {
    for (QMatrix& a : A) Q_Destr(&a);
    for (Vector* v : {&x[0], &b[0], &x[1], &b[1]}) V_Destr(v);
    M_Destr(&R[0]);
    M_Destr(&P[0]);
    M_Destr(&P[1]);
  }
  TwoLevels(const TwoLevels&) = delete;
  TwoLevels& operator=(const TwoLevels&) = delete;
  Matrix* prolongation() { return withP ? P : nullptr; }
  void setFine(const std::vector<double>& values, Vector* v) {
    for (size_t i = 0; i < values.size(); ++i) V_SetCmp(v, static_cast<LAIndex>(i) + 1, values[i]);
  }
  std::vector<double> values(Vector* v) { return std::vector<double>(v->Cmp + 1, v->Cmp + 1 + v->Dim); }
};

const std::vector<double> Solution = {1, 2, 3, 4, 3, 2, 1.5};

std::vector<double> FineRightHandSide() {
  return DenseTimes(Dense(Fine, TridiagonalUpper(Fine, 2, -1), true), Solution);
}

TEST_F(Multigrid, TwoLevelCyclesSolveThePoissonProblem) {
  // A cycle with two Gauss-Seidel sweeps either side and an exact coarse solve (CG, three steps on
  // three unknowns) cuts the error of this problem far more than tenfold, so 1e-8 within 10 cycles;
  // Gauss-Seidel alone contracts by cos^2(pi/8) = 0.85 a sweep and needs over a hundred.
  for (bool withP : {true, false}) {
    TwoLevels h(withP);
    h.setFine(FineRightHandSide(), &h.b[1]);
    RecordedTests().clear();
    SetRTCAuxProc(RecordTest);
    Vector* result = MGIter(2, h.A, h.x, h.b, h.R, h.prolongation(), 50, 1, SORForwIter, 2, 2, nullptr, 1.0, CGIter,
                            3, nullptr, 1.0);
    SetRTCAuxProc(nullptr);
    EXPECT_EQ(result, &h.x[1]);
    ASSERT_EQ(LAResult(), 0) << Described();
    EXPECT_LT(MaxDifference(h.values(&h.x[1]), Solution), 1e-7) << withP;
    EXPECT_LE(GetLastNoIter(), 10) << withP;
    EXPECT_LT(GetLastAccuracy(), 1e-8);
    EXPECT_EQ(RecordedTests().back().method, MGIterId);
    EXPECT_EQ(h.values(&h.b[1]), FineRightHandSide());
  }
  TwoLevels h(true);
  h.setFine(FineRightHandSide(), &h.b[1]);
  SORForwIter(&h.A[1], &h.x[1], &h.b[1], 500, nullptr, 1.0);
  EXPECT_GT(GetLastNoIter(), 100);
}

// Full weighting of a fine vector: 1/4, 1/2, 1/4 around fine points 2, 4, 6.
std::vector<double> Restricted(const std::vector<double>& fine) {
  std::vector<double> coarse;
  for (size_t j = 1; j <= Coarse; ++j) {
    coarse.push_back(0.25 * fine[2 * j - 2] + 0.5 * fine[2 * j - 1] + 0.25 * fine[2 * j]);
  }
  return coarse;
}

TEST_F(Multigrid, TheNestedIterationRecordsTheAccuracyOfOnePass) {
  // From the coarse solution, interpolated, one cycle: the smooth part of the solution is carried up
  // from the coarse level and the cycle cuts the rest at least tenfold.
  TwoLevels h(true);
  std::vector<double> b = FineRightHandSide();
  h.setFine(b, &h.b[1]);
  h.setFine(Restricted(b), &h.b[0]);
  RecordedTests().clear();
  SetRTCAuxProc(RecordTest);
  Vector* result =
      NestedMGIter(2, h.A, h.x, h.b, h.R, h.P, 1, SORForwIter, 2, 2, nullptr, 1.0, CGIter, 3, nullptr, 1.0);
  SetRTCAuxProc(nullptr);
  EXPECT_EQ(result, &h.x[1]);
  ASSERT_EQ(LAResult(), 0);
  ASSERT_FALSE(RecordedTests().empty());
  EXPECT_EQ(RecordedTests().back().method, NestedMGIterId);
  EXPECT_EQ(GetLastNoIter(), 1);
  std::vector<double> ax = DenseTimes(Dense(Fine, TridiagonalUpper(Fine, 2, -1), true), h.values(&h.x[1]));
  double r2 = 0.0, b2 = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    r2 += (b[i] - ax[i]) * (b[i] - ax[i]);
    b2 += b[i] * b[i];
  }
  EXPECT_NEAR(GetLastAccuracy(), std::sqrt(r2 / b2), 1e-12);
  EXPECT_LT(GetLastAccuracy(), 0.1);
  EXPECT_EQ(h.values(&h.b[1]), b);
}

TEST_F(Multigrid, CGPreconditionedByCyclesOrByBPXRestoresTheRightHandSide) {
  // Both preconditioners are symmetric positive definite here (a symmetric smoother either side
  // of an exact coarse solve; BPX with P = 2·R^T), so CG ends within the 7 unknowns.
  for (bool bpx : {false, true}) {
    for (bool withStart : {false, true}) {
      TwoLevels h(true);
      std::vector<double> b = FineRightHandSide();
      h.setFine(b, &h.b[1]);
      if (withStart) h.setFine({1, 1, 1, 1, 1, 1, 1}, &h.x[1]);
      RecordedTests().clear();
      SetRTCAuxProc(RecordTest);
      Vector* result =
          bpx ? BPXPCGIter(2, h.A, h.x, h.b, h.R, h.P, 20, JacobiIter, 1, nullptr, 0.5, CGIter, 3, nullptr, 1.0)
              : MGPCGIter(2, h.A, h.x, h.b, h.R, h.P, 20, 1, 1, SSORIter, 1, 1, nullptr, 1.0, CGIter, 3, nullptr, 1.0);
      SetRTCAuxProc(nullptr);
      std::string what = std::string(bpx ? "BPX" : "MG") + (withStart ? " from a start" : "");
      EXPECT_EQ(result, &h.x[1]) << what;
      ASSERT_EQ(LAResult(), 0) << what;
      EXPECT_LT(MaxDifference(h.values(&h.x[1]), Solution), 1e-7) << what;
      EXPECT_LE(GetLastNoIter(), 7) << what;
      EXPECT_EQ(RecordedTests().back().method, bpx ? BPXPCGIterId : MGPCGIterId) << what;
      EXPECT_EQ(h.values(&h.b[1]), b) << what;
    }
  }
}

// Records what a cycle asks of the smoother and the coarse solver.
struct Call {
  const char* who;
  QMatrix* A;
  Vector* x;
  Vector* b;
  int maxIter;
  double omega;
};
std::vector<Call>& Calls() {
  static std::vector<Call> calls;
  return calls;
}
Vector* RecordSmoother(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType, double omega) {
  Calls().push_back({"smoother", A, x, b, maxIter, omega});
  return x;
}
Vector* RecordCoarse(QMatrix* A, Vector* x, Vector* b, int maxIter, PrecondProcType, double omega) {
  Calls().push_back({"coarse", A, x, b, maxIter, omega});
  return x;
}

TEST_F(Multigrid, ACycleCallsTheCoarseSolverAloneOnLevelZeroAndGammaTimesBelow) {
  TwoLevels h(true);
  Calls().clear();
  EXPECT_EQ(MGStep(2, h.A, h.x, h.b, h.R, h.P, 0, 1, RecordSmoother, 2, 3, nullptr, 0.7, RecordCoarse, 4, nullptr, 0.9),
            &h.x[0]);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_STREQ(Calls()[0].who, "coarse");
  EXPECT_EQ(Calls()[0].A, &h.A[0]);
  EXPECT_EQ(Calls()[0].x, &h.x[0]);
  EXPECT_EQ(Calls()[0].b, &h.b[0]);
  EXPECT_EQ(Calls()[0].maxIter, 4);
  EXPECT_EQ(Calls()[0].omega, 0.9);

  Calls().clear();
  MGStep(2, h.A, h.x, h.b, h.R, h.P, 1, 2, RecordSmoother, 2, 3, nullptr, 0.7, RecordCoarse, 4, nullptr, 0.9);
  ASSERT_EQ(Calls().size(), 4u);
  const char* order[] = {"smoother", "coarse", "coarse", "smoother"};
  const int counts[] = {2, 4, 4, 3};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_STREQ(Calls()[k].who, order[k]);
    EXPECT_EQ(Calls()[k].maxIter, counts[k]);
  }
  EXPECT_EQ(Calls()[0].A, &h.A[1]);
  EXPECT_EQ(Calls()[0].omega, 0.7);
}

Vector* FailingSmoother(QMatrix*, Vector* x, Vector*, int, PrecondProcType, double) {
  LAError(LASolverFailed, "Smoother", nullptr, nullptr, nullptr);
  return x;
}

TEST_F(Multigrid, LevelsOutOfRangeAndFailuresInsideAreReported) {
  TwoLevels h(true);
  struct Case {
    int noLevels, level;
  };
  for (const Case& c : {Case{2, 2}, Case{2, -1}, Case{0, 0}}) {
    ClearLAResult();
    EXPECT_EQ(MGStep(c.noLevels, h.A, h.x, h.b, h.R, h.P, c.level, 1, SORForwIter, 1, 1, nullptr, 1.0, CGIter, 3,
                     nullptr, 1.0),
              nullptr);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange);
    EXPECT_EQ(Raised(), "in MGStep:");
  }
  ClearLAResult();
  EXPECT_EQ(MGIter(0, h.A, h.x, h.b, h.R, h.P, 5, 1, SORForwIter, 1, 1, nullptr, 1.0, CGIter, 3, nullptr, 1.0),
            nullptr);
  EXPECT_EQ(LAResult(), LAIndexOutOfRange);

  // A failure inside the preconditioning cycle: the error stays pending, and the caller gets the
  // finest x as it stood and its right-hand side back.
  ClearLAResult();
  std::vector<double> b = FineRightHandSide(), start = {1, 0, 1, 0, 1, 0, 1};
  h.setFine(b, &h.b[1]);
  h.setFine(start, &h.x[1]);
  MGPCGIter(2, h.A, h.x, h.b, h.R, h.P, 20, 1, 1, FailingSmoother, 1, 1, nullptr, 1.0, CGIter, 3, nullptr, 1.0);
  EXPECT_EQ(LAResult(), LASolverFailed);
  EXPECT_EQ(h.values(&h.b[1]), b);
  EXPECT_EQ(h.values(&h.x[1]), start);

  // A zero right-hand side from a zero start: no cycle.
  ClearLAResult();
  TwoLevels zero(true);
  Calls().clear();
  MGIter(2, zero.A, zero.x, zero.b, zero.R, zero.P, 5, 1, RecordSmoother, 1, 1, nullptr, 1.0, RecordCoarse, 3, nullptr,
         1.0);
  EXPECT_EQ(LAResult(), 0);
  EXPECT_EQ(GetLastNoIter(), 0);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace linalg_test
