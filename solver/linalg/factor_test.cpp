// The incomplete factorisation: its pattern, its pivots worked by hand, the defining property that
// the matrix it stands for equals A on A's pattern, its errors, the raised diagonal of a matrix with
// a kernel, and the factor kept once computed (and never after a failure).
#include "factor.h"

#include <algorithm>
#include <string>

#include "precond.h"
#include "solver_test_support.h"

namespace linalg_test {
namespace {

using IncompleteFactor = SolverFixture;

struct Storage {
  const char* name;
  bool symmetric;
  int order;
  std::vector<Triple> triples;
};

std::vector<Storage> Storages() {
  return {{"SPD, symmetric by rows", true, LAByRows, SpdUpper()},
          {"SPD, symmetric by columns", true, LAByColumns, SpdUpper()},
          {"SPD, both triangles by rows", false, LAByRows, Mirrored(SpdUpper())},
          {"non-symmetric by rows", false, LAByRows, NonSymmetric()},
          {"non-symmetric by columns", false, LAByColumns, NonSymmetric()}};
}

// The matrix a factor stands for: (D+L)·D^-1·(D+U), or (D+U)·D^-1·(D+L) (symmetric by rows).
DenseMatrix Represented(QMatrix* F) {
  DenseMatrix f = Read(F);
  size_t n = f.size();
  bool upperFirst = F->Symmetry && F->ElOrder == LAByRows;
  DenseMatrix left(n, std::vector<double>(n, 0.0)), right = left, dInv = left;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      bool lower = i > j, upper = i < j;
      if (i == j || (upperFirst ? upper : lower)) left[i][j] = f[i][j];
      if (i == j || (upperFirst ? lower : upper)) right[i][j] = f[i][j];
    }
    dInv[i][i] = 1.0 / f[i][i];
  }
  return DenseProduct(DenseProduct(left, dInv), right);
}

std::vector<LAIndex> Positions(QMatrix* q, LAIndex line) {
  std::vector<LAIndex> p;
  for (LAIndex e = 0; e < q->Len[line]; ++e) p.push_back(q->El[line][e].Pos);
  std::sort(p.begin(), p.end());
  return p;
}

TEST_F(IncompleteFactor, TheFactorKeepsAsPatternAndEqualsAOnIt) {
  for (const Storage& s : Storages()) {
    OwnedQMatrix a("A", 5, s.symmetric, s.order, s.triples);
    QMatrix* F = ILUFactor(&a.q);
    ASSERT_NE(F, nullptr) << s.name << ": " << Described();
    EXPECT_EQ(F, a.q.ILU);
    EXPECT_TRUE(a.q.State->ILUExists);
    EXPECT_STREQ(F->Name, "ILU(A)");
    EXPECT_EQ(F->Symmetry, s.symmetric);
    EXPECT_EQ(F->ElOrder, s.order);
    for (LAIndex i = 1; i <= 5; ++i) EXPECT_EQ(Positions(F, i), Positions(&a.q, i)) << s.name << " line " << i;
    DenseMatrix m = Represented(F), dense = Dense(5, s.triples, s.symmetric);
    bool dropped = false;
    for (size_t i = 0; i < 5; ++i) {
      for (size_t j = 0; j < 5; ++j) {
        if (dense[i][j] != 0.0) {
          EXPECT_NEAR(m[i][j], dense[i][j], 1e-12) << s.name << " (" << i + 1 << "," << j + 1 << ")";
        } else {
          dropped = dropped || std::fabs(m[i][j]) > 1e-3;
        }
      }
    }
    EXPECT_TRUE(dropped) << s.name << ": the fill-in outside the pattern is left out";
  }
}

TEST_F(IncompleteFactor, ThePivotsAreThoseWorkedByHand) {
  // First row to last on the SPD matrix: d1 = 4, d2 = 4 - 1/4 = 15/4, d3 = 4 - 4/15 = 56/15,
  // d4 = 4 - 1/4 (from column 1) - 15/56 (from column 3; the fill at (4,2) is dropped) = 195/56,
  // d5 = 4 - 56/195 = 724/195.
  const std::vector<double> pivots = {4, 15.0 / 4, 56.0 / 15, 195.0 / 56, 724.0 / 195};
  const Storage firstToLast[] = {{"SPD, symmetric by columns", true, LAByColumns, SpdUpper()},
                                 {"SPD, both triangles by rows", false, LAByRows, Mirrored(SpdUpper())}};
  for (const Storage& s : firstToLast) {
    OwnedQMatrix a("A", 5, s.symmetric, s.order, s.triples);
    QMatrix* F = ILUFactor(&a.q);
    ASSERT_NE(F, nullptr);
    for (LAIndex i = 1; i <= 5; ++i) EXPECT_NEAR(Q_GetEl(F, i, i), pivots[static_cast<size_t>(i - 1)], 1e-14) << s.name;
    // Off the diagonal the unscaled entries: l21 = a21 = -1, l43 = a43 - 0 = -1 (nothing above it to subtract).
    EXPECT_DOUBLE_EQ(Q_GetEl(F, 2, 1), -1.0);
    EXPECT_DOUBLE_EQ(Q_GetEl(F, 4, 3), -1.0);
  }
}

TEST_F(IncompleteFactor, AKernelRaisesTheDiagonalSoThatTheSingularMatrixFactors) {
  // [[1,-1],[-1,1]] is singular: its second pivot 1 - 1 vanishes (error 10). With its kernel known
  // the diagonal is taken as 1.0001: pivots 1.0001 and 1.0001 - 1/1.0001 (symmetric by rows: the
  // last row is factored first, so the order of the two turns round).
  const double raised = 1.0001, second = 1.0001 - 1.0 / 1.0001;
  for (int order : {LAByColumns, LAByRows}) {
    OwnedQMatrix bare("A", 2, true, order, {{1, 1, 1}, {1, 2, -1}, {2, 2, 1}});
    EXPECT_EQ(ILUFactor(&bare.q), nullptr);
    EXPECT_EQ(LAResult(), LAZeroPivot);
    EXPECT_EQ(Raised(), "in ILUFactor for A:");
    ClearLAResult();

    OwnedQMatrix a("A", 2, true, order, {{1, 1, 1}, {1, 2, -1}, {2, 2, 1}});
    OwnedVector unit("k", {1, 1});
    Q_SetKer(&a.q, &unit.v, nullptr);
    QMatrix* F = ILUFactor(&a.q);
    ASSERT_NE(F, nullptr);
    EXPECT_NEAR(Q_GetEl(F, 1, 1), order == LAByColumns ? raised : second, 1e-15);
    EXPECT_NEAR(Q_GetEl(F, 2, 2), order == LAByColumns ? second : raised, 1e-15);
    EXPECT_EQ(Q_GetEl(&a.q, 1, 1), 1.0);  // A itself is not changed
  }
}

TEST_F(IncompleteFactor, ADiagonalStoredAsZeroFactorsWhenItsPivotDoesNotVanish) {
  // [[1,1],[1,0]]: the second pivot is 0 - 1·1/1 = -1, and with no place for fill the factor is
  // exact: M = A, so ILUPrecond gives A^-1·c = [[0,1],[1,-1]]·(1,2) = (2,-1) (inverse by Cramer's
  // rule, determinant -1). Symmetric by rows the last row is factored first: its pivot is the 0.
  struct Case {
    const char* name;
    bool symmetric;
    int order;
    std::vector<Triple> triples;
  };
  const Case cases[] = {{"by rows", false, LAByRows, {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 0}}},
                        {"by columns", false, LAByColumns, {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 0}}},
                        {"symmetric by columns", true, LAByColumns, {{1, 1, 1}, {1, 2, 1}, {2, 2, 0}}}};
  for (const Case& c : cases) {
    OwnedQMatrix a("A", 2, c.symmetric, c.order, c.triples);
    QMatrix* F = ILUFactor(&a.q);
    ASSERT_NE(F, nullptr) << c.name << ": " << Described();
    EXPECT_DOUBLE_EQ(Q_GetEl(F, 1, 1), 1.0) << c.name;
    EXPECT_DOUBLE_EQ(Q_GetEl(F, 2, 2), -1.0) << c.name;
    EXPECT_DOUBLE_EQ(Q_GetEl(F, 2, 1), 1.0) << c.name;
    EXPECT_DOUBLE_EQ(Q_GetEl(F, 1, 2), 1.0) << c.name;
    OwnedVector y("y", {0, 0});
    OwnedVector rhs("c", {1, 2});
    ILUPrecond(&a.q, &y.v, &rhs.v, 1.0);
    ASSERT_EQ(LAResult(), 0) << c.name << ": " << Described();
    EXPECT_LT(MaxDifference(y.values(), {2, -1}), 1e-15) << c.name;
  }
  OwnedQMatrix a("A", 2, true, LAByRows, {{1, 1, 1}, {1, 2, 1}, {2, 2, 0}});
  EXPECT_EQ(ILUFactor(&a.q), nullptr);
  EXPECT_EQ(LAResult(), LAZeroPivot);
}

TEST_F(IncompleteFactor, StructuresTheEliminationCannotTakeAreRefused) {
  struct Case {
    const char* name;
    bool symmetric;
    int order;
    std::vector<Triple> triples;
    int code;
    const char* raised;
  };
  const Case cases[] = {
      {"pattern not symmetric", false, LAByRows, {{1, 1, 2}, {1, 2, 1}, {2, 2, 2}}, LAILUStructure,
       "in ILUFactor for A:"},
      {"pattern not symmetric, by columns", false, LAByColumns, {{1, 1, 2}, {2, 1, 1}, {2, 2, 2}}, LAILUStructure,
       "in ILUFactor for A:"},
      {"position held twice", false, LAByRows, {{1, 1, 2}, {1, 2, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 2}},
       LAILUStructure, "in ILUFactor for A:"},
      {"missing diagonal", false, LAByRows, {{1, 1, 2}, {1, 2, 1}, {2, 1, 1}}, LAZeroInDiagonal,
       "in ILUFactor for A:"},
      // Factored from the last row up, this matrix meets its zero diagonal as its first pivot.
      {"diagonal stored as zero", true, LAByRows, {{1, 1, 2}, {1, 2, 1}, {2, 2, 0}}, LAZeroPivot,
       "in ILUFactor for A:"},
      {"zero pivot", false, LAByColumns, {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}}, LAZeroPivot,
       "in ILUFactor for A:"},
      {"zero pivot, symmetric", true, LAByColumns, {{1, 1, 1}, {1, 2, 1}, {2, 2, 1}}, LAZeroPivot,
       "in ILUFactor for A:"},
      {"entry below the diagonal of a symmetric matrix", true, LAByRows, {{1, 1, 2}, {2, 1, 1}, {2, 2, 2}},
       LALowerTriangleStored, "in Q_SortEl for ILU(A):"},
  };
  for (const Case& c : cases) {
    ClearLAResult();
    OwnedQMatrix a("A", 2, c.symmetric, c.order, c.triples);
    EXPECT_EQ(ILUFactor(&a.q), nullptr) << c.name;
    EXPECT_EQ(LAResult(), c.code) << c.name;
    EXPECT_EQ(Raised(), c.raised) << c.name;
    EXPECT_FALSE(a.q.State->ILUExists) << c.name;
  }

  // Unequal multipliers: the factor would not be one of what A reads.
  ClearLAResult();
  OwnedQMatrix a("A", 2, true, LAByRows, {{1, 1, 2}, {1, 2, 1}, {2, 2, 2}});
  a.q.MultiplierL = 2.0;
  EXPECT_EQ(ILUFactor(&a.q), nullptr);
  EXPECT_EQ(LAResult(), LAILUStructure);
  ClearLAResult();
  QMatrix* scaled = ILUFactor(Mul_SQ(3.0, &a.q));  // all three times 3, but L already differs
  EXPECT_EQ(scaled, nullptr);
  EXPECT_EQ(LAResult(), LAILUStructure);

  // An entry whose position was never set.
  ClearLAResult();
  OwnedQMatrix unset("A", 2, false, LAByRows, {{1, 1, 2}, {2, 2, 2}});
  Q_SetLen(&unset.q, 1, 2);
  Q_SetEntry(&unset.q, 1, 0, 1, 2.0);
  EXPECT_EQ(ILUFactor(&unset.q), nullptr);
  EXPECT_EQ(LAResult(), LAILUStructure);
}

TEST_F(IncompleteFactor, TheFactorIsKeptButNeverOneThatFailed) {
  OwnedQMatrix a("A", 5, true, LAByColumns, SpdUpper());
  QMatrix* F = ILUFactor(&a.q);
  ASSERT_NE(F, nullptr);
  double d2 = Q_GetEl(F, 2, 2);
  // A later change of A's values is not seen, and a second call computes nothing.
  Q_AddVal(&a.q, 2, 1, 10.0);
  LAFailAllocationAt(-1);
  EXPECT_EQ(ILUFactor(&a.q), F);
  EXPECT_EQ(LAAllocationsRequested(), 0);
  EXPECT_EQ(Q_GetEl(F, 2, 2), d2);
  // Through a view the same factor is found (views share the storage's slot).
  EXPECT_EQ(ILUFactor(Transp_Q(&a.q)), F);

  // A zero pivot leaves nothing behind: once the values are mended, the next call factors afresh.
  OwnedQMatrix b("B", 2, false, LAByRows, {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}});
  EXPECT_EQ(ILUFactor(&b.q), nullptr);
  EXPECT_EQ(LAResult(), LAZeroPivot);
  ClearLAResult();
  Q_SetEntry(&b.q, 2, 1, 2, 3.0);  // (2,2) = 3: second pivot 3 - 1 = 2
  QMatrix* G = ILUFactor(&b.q);
  ASSERT_NE(G, nullptr);
  EXPECT_DOUBLE_EQ(Q_GetEl(G, 2, 2), 2.0);
}

TEST_F(IncompleteFactor, RunningOutOfMemoryAnywhereKeepsNothing) {
  auto run = [](long failAt) {
    ClearLAResult();
    OwnedQMatrix a("A", 5, false, LAByColumns, NonSymmetric());
    LAFailAllocationAt(failAt);
    QMatrix* F = ILUFactor(&a.q);
    long requests = LAAllocationsRequested();
    LAFailAllocationAt(-1);
    EXPECT_EQ(F != nullptr, a.q.State->ILUExists);
    return requests;
  };
  long requests = run(-1);
  ASSERT_EQ(LAResult(), 0);
  ASSERT_GT(requests, 5);
  for (long failAt = 0; failAt < requests; ++failAt) {
    run(failAt);
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    EXPECT_EQ(Raised(), "in ILUFactor for A:") << failAt;
  }
}

}  // namespace
}  // namespace linalg_test
