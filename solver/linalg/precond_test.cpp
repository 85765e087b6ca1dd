// The preconditioners: y = M^-1·c checked by multiplying back with M built densely from its formula
// (for the incomplete factorisation from the factor's own entries), the transposed form reached
// through Transp_Q(A), their effect where M = A, and their errors.
#include "precond.h"

#include <string>

#include "factor.h"
#include "solver_test_support.h"

namespace linalg_test {
namespace {

using Preconditioners = SolverFixture;

struct System {
  const char* name;
  bool symmetric;
  int order;
  std::vector<Triple> triples;
};

std::vector<System> Systems() {
  return {{"SPD, symmetric by rows", true, LAByRows, SpdUpper()},
          {"SPD, symmetric by columns", true, LAByColumns, SpdUpper()},
          {"non-symmetric by rows", false, LAByRows, NonSymmetric()},
          {"non-symmetric by columns", false, LAByColumns, NonSymmetric()}};
}

const std::vector<double> C = {1, -2, 0.5, 3, -1};

// The diagonal, strictly lower and strictly upper parts of a dense matrix.
struct Parts {
  DenseMatrix d, dInv, l, u;
};
Parts Split(const DenseMatrix& a) {
  size_t n = a.size();
  DenseMatrix zero(n, std::vector<double>(n, 0.0));
  Parts p{zero, zero, zero, zero};
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (i == j) {
        p.d[i][i] = a[i][i];
        p.dInv[i][i] = 1.0 / a[i][i];
      } else {
        (i > j ? p.l : p.u)[i][j] = a[i][j];
      }
    }
  }
  return p;
}

DenseMatrix Sum(const DenseMatrix& a, const DenseMatrix& b, double sb = 1.0, double sa = 1.0) {
  DenseMatrix c = a;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < a.size(); ++j) c[i][j] = sa * a[i][j] + sb * b[i][j];
  }
  return c;
}

// omega/(2-omega)·(D/omega + L)·D^-1·(D/omega + U)
DenseMatrix SSORMatrix(const DenseMatrix& a, double omega) {
  Parts p = Split(a);
  DenseMatrix m = DenseProduct(DenseProduct(Sum(p.l, p.d, 1.0 / omega), p.dInv), Sum(p.u, p.d, 1.0 / omega));
  return Sum(m, m, 0.0, omega / (2.0 - omega));
}

// The matrix the factor stands for: (D+L)·D^-1·(D+U), or (D+U)·D^-1·(D+L) when upperFirst.
DenseMatrix FactorMatrix(QMatrix* F, bool upperFirst) {
  Parts p = Split(Read(F));
  DenseMatrix left = Sum(p.d, upperFirst ? p.u : p.l), right = Sum(p.d, upperFirst ? p.l : p.u);
  return DenseProduct(DenseProduct(left, p.dInv), right);
}

TEST_F(Preconditioners, JacobiDividesByTheDiagonal) {
  for (const System& s : Systems()) {
    for (double omega : {1.0, 0.5}) {
      OwnedQMatrix a("A", 5, s.symmetric, s.order, s.triples);
      OwnedVector c("c", C), y("y", {0, 0, 0, 0, 0});
      EXPECT_EQ(JacobiPrecond(&a.q, &y.v, &c.v, omega), &y.v);
      DenseMatrix dense = Dense(5, s.triples, s.symmetric);
      for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(y.values()[i], omega * C[i] / dense[i][i]) << s.name;
    }
  }
}

TEST_F(Preconditioners, SSORAndTheIncompleteFactorInvertTheirMatrices) {
  for (const System& s : Systems()) {
    DenseMatrix dense = Dense(5, s.triples, s.symmetric);
    for (double omega : {1.0, 1.3}) {
      OwnedQMatrix a("A", 5, s.symmetric, s.order, s.triples);
      OwnedVector c("c", C), y("y", {0, 0, 0, 0, 0});
      SSORPrecond(&a.q, &y.v, &c.v, omega);
      ASSERT_EQ(LAResult(), 0);
      EXPECT_LT(MaxDifference(DenseTimes(SSORMatrix(dense, omega), y.values()), C), 1e-12) << s.name << omega;
    }
    OwnedQMatrix a("A", 5, s.symmetric, s.order, s.triples);
    OwnedVector c("c", C), y("y", {0, 0, 0, 0, 0});
    EXPECT_EQ(ILUPrecond(&a.q, &y.v, &c.v, 1.0), &y.v);
    ASSERT_EQ(LAResult(), 0);
    bool upperFirst = s.symmetric && s.order == LAByRows;
    DenseMatrix m = FactorMatrix(ILUFactor(&a.q), upperFirst);
    EXPECT_LT(MaxDifference(DenseTimes(m, y.values()), C), 1e-12) << s.name;
    EXPECT_EQ(c.values(), C);
  }
}

TEST_F(Preconditioners, ThroughTheTransposedViewEachGivesTheTransposedInverse) {
  // M^T·y = c. The incomplete factor is kept once per storage: reached first through A or first
  // through the view, the transposed view must get M^-T of A's factor.
  for (const System& s : Systems()) {
    if (s.symmetric) continue;
    DenseMatrix dense = Dense(5, s.triples, false);
    struct Case {
      const char* name;
      PrecondProcType proc;
      double omega;
    };
    for (const Case& p : {Case{"Jacobi", JacobiPrecond, 0.8}, Case{"SSOR", SSORPrecond, 1.2}}) {
      OwnedQMatrix a("A", 5, false, s.order, s.triples);
      OwnedVector c("c", C), y("y", {0, 0, 0, 0, 0});
      p.proc(Transp_Q(&a.q), &y.v, &c.v, p.omega);
      DenseMatrix m = p.proc == JacobiPrecond ? Split(dense).d : SSORMatrix(dense, p.omega);
      if (p.proc == JacobiPrecond) {
        for (auto& row : m) {
          for (double& v : row) v /= p.omega;
        }
      }
      EXPECT_LT(MaxDifference(DenseTimes(Transposed(m), y.values()), C), 1e-12) << p.name << " " << s.name;
    }
    for (bool viewFirst : {false, true}) {
      OwnedQMatrix a("A", 5, false, s.order, s.triples);
      OwnedVector c("c", C), y("y", {0, 0, 0, 0, 0}), y2("y2", {0, 0, 0, 0, 0});
      if (viewFirst) {
        ILUPrecond(Transp_Q(&a.q), &y.v, &c.v, 1.0);
        ILUPrecond(&a.q, &y2.v, &c.v, 1.0);
      } else {
        ILUPrecond(&a.q, &y2.v, &c.v, 1.0);
        ILUPrecond(Transp_Q(&a.q), &y.v, &c.v, 1.0);
      }
      ASSERT_EQ(LAResult(), 0);
      // The factor of A itself, from a fresh copy.
      OwnedQMatrix fresh("A", 5, false, s.order, s.triples);
      DenseMatrix m = FactorMatrix(ILUFactor(&fresh.q), false);
      EXPECT_LT(MaxDifference(DenseTimes(Transposed(m), y.values()), C), 1e-12) << s.name << viewFirst;
      EXPECT_LT(MaxDifference(DenseTimes(m, y2.values()), C), 1e-12) << s.name << viewFirst;
    }
  }
}

TEST_F(Preconditioners, WhereMEqualsAOneIterationSolves) {
  struct Case {
    const char* name;
    LAIndex n;
    bool symmetric;
    std::vector<Triple> triples;
    PrecondProcType precond;
  };
  // A tridiagonal matrix has no fill-in: its incomplete factor is its complete one. A diagonal
  // matrix is its own Jacobi matrix (omega 1). A lower triangular matrix with omega 1 is its own
  // SSOR matrix: (D+L)·D^-1·(D+0) = D+L.
  const Case cases[] = {
      {"tridiagonal, ILU", 5, true, TridiagonalUpper(5, 2, -1), ILUPrecond},
      {"diagonal, Jacobi", 5, true, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}, JacobiPrecond},
      {"lower triangular, SSOR",
       4,
       false,
       {{1, 1, 2}, {2, 1, 1}, {2, 2, 3}, {3, 2, -1}, {3, 3, 4}, {4, 1, 2}, {4, 4, 5}},
       SSORPrecond},
  };
  const struct {
    const char* name;
    IterProcType proc;
    bool symmetricOnly;
  } solvers[] = {{"CG", CGIter, true},         {"CGN", CGNIter, false}, {"BiCG", BiCGIter, false},
                 {"QMR", QMRIter, false},      {"CGS", CGSIter, false}, {"BiCGSTAB", BiCGSTABIter, false}};
  for (const Case& c : cases) {
    std::vector<double> solution(static_cast<size_t>(c.n));
    for (size_t i = 0; i < solution.size(); ++i) solution[i] = 1.0 + static_cast<double>(i);
    std::vector<double> b = DenseTimes(Dense(c.n, c.triples, c.symmetric), solution);
    for (const auto& solver : solvers) {
      if (solver.symmetricOnly && !c.symmetric) continue;
      OwnedQMatrix a("A", c.n, c.symmetric, LAByRows, c.triples);
      OwnedVector x("x", std::vector<double>(solution.size(), 0.0)), rhs("b", b);
      solver.proc(&a.q, &x.v, &rhs.v, 20, c.precond, 1.0);
      ASSERT_EQ(LAResult(), 0) << c.name << " " << solver.name;
      EXPECT_EQ(GetLastNoIter(), 1) << c.name << " " << solver.name;
      EXPECT_LT(MaxDifference(x.values(), solution), 1e-10) << c.name << " " << solver.name;
    }
  }
  // Without the preconditioner CG needs one iteration per distinct eigenvalue of the diagonal matrix.
  OwnedQMatrix a("A", 5, true, LAByRows, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}});
  OwnedVector x("x", {0, 0, 0, 0, 0}), rhs("b", {1, 2, 3, 4, 5});
  CGIter(&a.q, &x.v, &rhs.v, 20, nullptr, 1.0);
  EXPECT_EQ(GetLastNoIter(), 5);
}

TEST_F(Preconditioners, ErrorsLeaveYAsItStood) {
  const std::vector<double> before = {9, 9};
  // Column 2 has no diagonal: each preconditioner needs it (error 9).
  for (PrecondProcType precond : {JacobiPrecond, SSORPrecond, ILUPrecond}) {
    ClearLAResult();
    OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {1, 2, 1}, {2, 1, 1}});
    OwnedQMatrix good("G", 2, true, LAByRows, {{1, 1, 2}, {2, 2, 2}});
    OwnedVector c("c", {1, 1}), y("y", before);
    precond(&a.q, &y.v, &c.v, 1.0);
    EXPECT_EQ(LAResult(), LAZeroInDiagonal);
    EXPECT_EQ(y.values(), before);
    // And nothing at all while an error is pending.
    precond(&good.q, &y.v, &c.v, 1.0);
    EXPECT_EQ(LAResult(), LAZeroInDiagonal);
    EXPECT_EQ(y.values(), before);
    EXPECT_FALSE(good.q.State->ILUExists);
  }
}

}  // namespace
}  // namespace linalg_test
