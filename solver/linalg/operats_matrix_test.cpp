// Matrix operators: views and their multipliers, products in every storage against a dense
// reference, triangular solves, their errors, shared caches, ownership moving to a view, and the
// null-space projections.
#include "operats.h"

#include "linalg_test_support.h"

namespace linalg_test {
namespace {

using MatrixOperators = LinalgTest;

// The 4 x 4 matrix
//   [ 4  1  0  2 ]
//   [ 3  5 -1  0 ]
//   [ 0  2  6  1 ]
//   [-2  0  1  7 ]
// (given out of order, to be sorted), and its upper triangle for symmetric storage.
const std::vector<Triple> General = {{1, 4, 2}, {1, 1, 4}, {1, 2, 1}, {2, 1, 3}, {2, 3, -1}, {2, 2, 5},
                                     {3, 4, 1}, {3, 2, 2}, {3, 3, 6}, {4, 1, -2}, {4, 3, 1}, {4, 4, 7}};
// The entries of General on or above the diagonal; symmetric storage mirrors them, so the
// symmetric cases test a matrix whose lower triangle copies this upper one rather than General's
// own lower entries.
const std::vector<Triple> UpperTriangle = {{1, 4, 2}, {1, 1, 4}, {1, 2, 1}, {2, 3, -1}, {2, 2, 5},
                                           {3, 4, 1}, {3, 3, 6}, {4, 4, 7}};

// One of the four layouts every product and solve is checked in: general or symmetric, with each
// stored line a row or a column.
struct Storage {
  bool symmetric;
  int order;
};
const Storage Storages[] = {{false, LAByRows}, {false, LAByColumns}, {true, LAByRows}, {true, LAByColumns}};

// Factors written into MultiplierD, MultiplierU and MultiplierL of the matrix under test, scaling
// its diagonal, upper and lower parts.
struct Multipliers {
  double d, u, l;
};

// Compares componentwise within an absolute 1e-12; a size mismatch stops the test, and what names
// the failing case in each message.
void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " [" << i << "]";
}

TEST_F(MatrixOperators, ProductsMatchTheDenseMatrixInEveryStorage) {
  // Equal multipliers take the one-pass form; the others the form by parts, zeros skipping parts.
  const Multipliers cases[] = {{1, 1, 1}, {2, 2, 2}, {-0.5, -0.5, -0.5}, {2, 3, 5}, {1, 0, 0},
                               {0, 1, 0}, {0, 0, 1}, {0, 3, 5}, {2, 0, 5}, {1, 1, 0}};
  const std::vector<double> x = {1, -2, 3, 0.5};
  for (const Storage& s : Storages) {
    const auto& triples = s.symmetric ? UpperTriangle : General;
    for (const Multipliers& m : cases) {
      // The vector factor reaches the product through a Mul_SV view, so Mul_QV must fold it into
      // all three factors; the reference scales x itself instead.
      for (double vm : {1.0, -2.0}) {
        OwnedQMatrix a("A", 4, s.symmetric, s.order, triples);
        a.q.MultiplierD = m.d;
        a.q.MultiplierU = m.u;
        a.q.MultiplierL = m.l;
        OwnedVector v("v", x);
        std::vector<double> scaledX = x;
        for (double& c : scaledX) c *= vm;
        auto expected = DenseTimes(Dense(4, triples, s.symmetric, m.d, m.u, m.l), scaledX);
        Held y(Mul_QV(&a.q, Mul_SV(vm, &v.v)));
        ASSERT_EQ(LAResult(), 0);
        // Encodes storage, the three factors and the vector factor, so a failing component names
        // its case.
        std::string what = std::to_string(s.symmetric) + std::to_string(s.order) + " D" + std::to_string(m.d) +
                           " U" + std::to_string(m.u) + " L" + std::to_string(m.l) + " m" + std::to_string(vm);
        ExpectNear(Components(y.v), expected, what);
      }
    }
  }
}

TEST_F(MatrixOperators, TheSymmetricExampleAndTheViewsOfAProduct) {
  // Rows (1,1) = 2, (1,2) = 1, (2,2) = 3 mirrored: [[2,1],[1,3]] (1,1) = (3,4).
  OwnedQMatrix s("S", 2, true, LAByRows, {{1, 1, 2}, {1, 2, 1}, {2, 2, 3}});
  OwnedVector one("v", {1, 1});
  Held y(Mul_QV(&s.q, &one.v));
  EXPECT_EQ(Components(y.v), (std::vector<double>{3, 4}));
  EXPECT_STREQ(y.v->Name, "(S) * (v)");

  // Views through which the same storage reads as a part or a transpose (by hand).
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {1, 2, 1}, {2, 1, 4}, {2, 2, 3}});  // [[2,1],[4,3]]
  // A view maker applied to A, the product of that view with (1, 1), and the name the view must
  // carry.
  struct Case {
    QMatrix* (*view)(QMatrix*);
    std::vector<double> expected;
    const char* name;
  };
  // By hand from A = [[2,1],[4,3]]: Diag + Lower is [[2,0],[4,3]], giving (2, 7); Upper + 3·Lower
  // is [[0,1],[12,0]], whose transpose [[0,12],[1,0]] gives (12, 1). Mul_SQ's name begins with a
  // space because %12.5e pads 2.00000e+00 to twelve characters.
  const Case cases[] = {
      {Transp_Q, {6, 4}, "(A)^T"},  // [[2,4],[1,3]]
      {Diag_Q, {2, 3}, "Diag(A)"},
      {Upper_Q, {1, 0}, "Upper(A)"},
      {Lower_Q, {0, 4}, "Lower(A)"},
      {[](QMatrix* q) { return Add_QQ(Diag_Q(q), Lower_Q(q)); }, {2, 7}, "Diag(A) + Lower(A)"},
      {[](QMatrix* q) { return Sub_QQ(Mul_SQ(2, q), Upper_Q(q)); }, {5, 14}, " 2.00000e+00 * (A) - Upper(A)"},  // [[4,1],[8,6]]
      {[](QMatrix* q) { return Transp_Q(Add_QQ(Upper_Q(q), Mul_SQ(3, Lower_Q(q)))); }, {12, 1},
       "(Upper(A) +  3.00000e+00 * (Lower(A)))^T"},
  };
  for (const Case& c : cases) {
    // Every view, however deeply nested, must read A's own entry array and own nothing.
    HeldQ view(c.view(&a.q));
    ASSERT_EQ(LAResult(), 0) << c.name;
    EXPECT_STREQ(view.q->Name, c.name);
    EXPECT_FALSE(view.q->OwnsData);
    EXPECT_EQ(view.q->El, a.q.El);  // no copies
    Held p(Mul_QV(view.q, &one.v));
    EXPECT_EQ(Components(p.v), c.expected) << c.name;
  }
}

TEST_F(MatrixOperators, SortingAndTheDiagonalFoundThroughAViewStayWithTheOwner) {
  OwnedQMatrix a("A", 4, false, LAByRows, General);
  OwnedVector v("v", {1, 1, 1, 1});
  ASSERT_FALSE(a.q.State->ElSorted);
  // The product goes through a lower view and V_Unlock releases its result at once; only the side
  // effects on A's shared state are checked.
  V_Unlock(Mul_QV(Lower_Q(&a.q), &v.v));
  EXPECT_TRUE(a.q.State->ElSorted);
  EXPECT_TRUE(a.q.State->DiagElAlloc);
  // Row 1 was given as columns 4, 1, 2; after sorting, position 0 holds column 1 and position 2
  // holds column 4.
  EXPECT_EQ(Q_GetPos(&a.q, 1, 0), 1);  // row 1 now in ascending order
  EXPECT_EQ(Q_GetPos(&a.q, 1, 2), 4);
  // A(4,4) = 7, so the inverse diagonal cached for the owner holds 1/7.
  EXPECT_EQ(a.q.InvDiagEl[4], 1.0 / 7);
}

// Each case pairs operands a sum refuses: views of two distinct matrices with equal entries,
// matrices of dimensions 2 and 3, A against its own transpose, and symmetric against general
// storage; each expects nullptr, its code and a message naming both operands as their views name
// them.
TEST_F(MatrixOperators, SumsOfViewsNeedOneStorage) {
  OwnedQMatrix a("A", 2, false, LAByRows, {{1, 1, 1}, {2, 2, 1}});
  OwnedQMatrix b("B", 2, false, LAByRows, {{1, 1, 1}, {2, 2, 1}});
  OwnedQMatrix c("C", 3, false, LAByRows, {{1, 1, 1}});
  OwnedQMatrix s("S", 2, true, LAByRows, {{1, 1, 1}});
  struct Case {
    QMatrix* (*make)(QMatrix* a, QMatrix* b, QMatrix* c, QMatrix* s);
    int code;
    const char* raised;
  };
  const Case cases[] = {
      {[](QMatrix* a, QMatrix* b, QMatrix*, QMatrix*) { return Add_QQ(Diag_Q(a), Lower_Q(b)); }, 6,
       "in Add_QQ for Diag(A), Lower(B):"},
      {[](QMatrix* a, QMatrix*, QMatrix* c, QMatrix*) { return Add_QQ(a, c); }, 3, "in Add_QQ for A, C:"},
      {[](QMatrix* a, QMatrix*, QMatrix*, QMatrix*) { return Sub_QQ(a, Transp_Q(a)); }, 6, "in Sub_QQ for A, (A)^T:"},
      {[](QMatrix* a, QMatrix*, QMatrix*, QMatrix* s) { return Sub_QQ(s, a); }, 6, "in Sub_QQ for S, A:"},
  };
  for (const Case& k : cases) {
    // A pending error would make every later case return nullptr for the wrong reason.
    ClearLAResult();
    EXPECT_EQ(k.make(&a.q, &b.q, &c.q, &s.q), nullptr);
    EXPECT_EQ(LAResult(), k.code);
    EXPECT_EQ(Raised(), k.raised);
  }
}

// Solves the dense triangular system t·y = rhs (t lower or upper triangular with its diagonal).
std::vector<double> DenseSolve(const std::vector<std::vector<double>>& t, std::vector<double> rhs, bool lower) {
  size_t n = rhs.size();
  std::vector<double> y(n, 0.0);
  // Lower systems are solved from the first row forward, upper ones from the last row back.
  for (size_t k = 0; k < n; ++k) {
    size_t i = lower ? k : n - 1 - k;
    double s = rhs[i];
    for (size_t j = 0; j < n; ++j) {
      // Summing over every j gives the right result: entries of the other triangle are zero in t,
      // and y[j] not yet solved are still zero.
      if (j != i) s -= t[i][j] * y[j];
    }
    y[i] = s / t[i][i];
  }
  return y;
}

TEST_F(MatrixOperators, InverseProductsSolveDiagonalAndTriangularViewsInEveryStorage) {
  // (D, U, L) with one triangle switched off; the dense reference solves the same system.
  const Multipliers cases[] = {{1, 0, 0}, {2.5, 0, 0}, {1, 1, 0}, {0.8, -3, 0}, {1, 0, 1}, {0.8, 0, 1.5}, {2, 0, 2}};
  const std::vector<double> b = {1, -2, 3, 0.5};
  for (const Storage& s : Storages) {
    const auto& triples = s.symmetric ? UpperTriangle : General;
    for (const Multipliers& m : cases) {
      // vm reaches MulInv_QV as the view's multiplier and is applied to the right-hand side during
      // the solve; the reference scales rhs instead.
      for (double vm : {1.0, 3.0}) {
        OwnedQMatrix a("A", 4, s.symmetric, s.order, triples);
        a.q.MultiplierD = m.d;
        a.q.MultiplierU = m.u;
        a.q.MultiplierL = m.l;
        OwnedVector v("v", b);
        std::vector<double> rhs = b;
        for (double& c : rhs) c *= vm;
        // m.u == 0 picks forward substitution for both the lower and the diagonal-only cases; for
        // a diagonal system either direction gives the same result.
        auto expected = DenseSolve(Dense(4, triples, s.symmetric, m.d, m.u, m.l), rhs, m.u == 0);
        Held y(MulInv_QV(&a.q, Mul_SV(vm, &v.v)));
        ASSERT_EQ(LAResult(), 0);
        std::string what = std::to_string(s.symmetric) + std::to_string(s.order) + " D" + std::to_string(m.d) +
                           " U" + std::to_string(m.u) + " L" + std::to_string(m.l) + " m" + std::to_string(vm);
        ExpectNear(Components(y.v), expected, what);
      }
    }
  }
}

TEST_F(MatrixOperators, InverseProductsRefuseWhatCannotBeSolved) {
  OwnedVector v("v", {1, 1, 1});
  OwnedVector shortV("w", {1, 1});
  const std::vector<Triple> full = {{1, 1, 2}, {2, 1, 1}, {2, 2, 4}, {3, 3, 5}};
  const std::vector<Triple> gap = {{1, 1, 2}, {2, 1, 1}, {3, 3, 5}};               // no (2,2)
  const std::vector<Triple> zero = {{1, 1, 2}, {2, 1, 1}, {2, 2, 0.0}, {3, 3, 5}};  // (2,2) stored as 0
  struct Case {
    const char* what;
    const std::vector<Triple>* triples;
    QMatrix* (*view)(QMatrix*);
    Vector* w;
    int code;
  };
  // The whole matrix has both triangles on, so it has no inverse; Lower_Q leaves the diagonal
  // factor zero, which counts as a zero diagonal.
  const Case cases[] = {
      {"whole matrix", &full, [](QMatrix* q) { return q; }, nullptr, LANoInverse},
      {"missing diagonal", &gap, Diag_Q, nullptr, LAZeroInDiagonal},
      {"zero diagonal", &zero, [](QMatrix* q) { return Add_QQ(Diag_Q(q), Lower_Q(q)); }, nullptr, LAZeroInDiagonal},
      {"no diagonal multiplier", &full, Lower_Q, nullptr, LAZeroInDiagonal},
      {"dimensions", &full, Diag_Q, &shortV.v, LADimensionMismatch},
  };
  for (const Case& c : cases) {
    ClearLAResult();
    OwnedQMatrix a("A", 3, false, LAByColumns, *c.triples);
    // A refused operand gives no result; a refused computation still returns its temporary.
    Vector* y = MulInv_QV(c.view(&a.q), c.w ? c.w : &v.v);
    // QVResult checks dimensions before making the result, while the other refusals are raised
    // inside the computation after the result exists, so only the dimension case returns nullptr.
    EXPECT_EQ(y == nullptr, c.code == LADimensionMismatch) << c.what;
    V_Unlock(y);
    EXPECT_EQ(LAResult(), c.code) << c.what;
    std::string raised = Raised();
    EXPECT_EQ(raised.rfind("in MulInv_QV for ", 0), 0u) << raised;
  }
}

TEST_F(MatrixOperators, AnUnsortedTriangleIsSortedFirstAndSolved) {
  // [[2,0],[1,4]] with column 1 stored as (2,1) before (1,1): y = (1, 2) solves y1·2 = 2, y1 + 4 y2 = 9.
  OwnedQMatrix a("A", 2, false, LAByColumns, {{2, 1, 1}, {1, 1, 2}, {2, 2, 4}});
  OwnedVector b("b", {2, 9});
  // Trace by columns: y1 = 2/2 = 1 is pushed down as y[2] = 0 - 1·1 = -1, then y2 = (9 + (-1))·1/4
  // = 2.
  Held y(MulInv_QV(Add_QQ(Diag_Q(&a.q), Lower_Q(&a.q)), &b.v));
  ASSERT_EQ(LAResult(), 0);
  EXPECT_EQ(Components(y.v), (std::vector<double>{1, 2}));
  EXPECT_STREQ(y.v->Name, "(Diag(A) + Lower(A))^(-1) * (b)");
  EXPECT_TRUE(a.q.State->ElSorted);
}

TEST_F(MatrixOperators, ASymmetricMatrixWithALowerEntryIsRefusedByTheProduct) {
  // The entry (2, 1) lies below the diagonal, which symmetric storage may not hold.
  OwnedQMatrix s("S", 2, true, LAByRows, {{1, 1, 1}, {2, 1, 5}, {2, 2, 1}});
  OwnedVector v("v", {1, 1});
  // The error comes from sorting, after the result vector was made, so Mul_QV still returns it.
  Vector* y = Mul_QV(&s.q, &v.v);
  EXPECT_EQ(LAResult(), LALowerTriangleStored);
  EXPECT_EQ(Raised(), "in Q_SortEl for S:");
  V_Unlock(y);  // the constructed result comes back and is the caller's to consume
}

// A heap temporary that owns diag(3, 4) and a kernel (filled while it was still normal).
QMatrix* OwningTemporary() {
  // A zeroed heap record, because a temporary is freed by the operator that consumes it rather
  // than at the end of a scope.
  auto* t = static_cast<QMatrix*>(LAAllocZeroed(1, sizeof(QMatrix)));
  Q_Constr(t, "T", 2, false, LAByRows, LANormal, true);
  Q_SetLen(t, 1, 1);
  Q_SetEntry(t, 1, 0, 1, 3.0);
  Q_SetLen(t, 2, 1);
  Q_SetEntry(t, 2, 0, 2, 4.0);
  OwnedVector k("k", {1, 2});
  Q_SetKer(t, &k.v, &k.v);
  // Switched only after filling: from here on, the first operator it is passed to consumes it.
  t->InstanceKind = LATemporary;
  return t;
}

TEST_F(MatrixOperators, AConsumedMatrixHandsItsStorageToTheViewMadeOfIt) {
  // Scaling, transposing, then multiplying frees every record and array exactly once
  // (AddressSanitizer checks both ways).
  OwnedVector v("v", {1, 1});
  // Mul_SQ consumes the temporary and its view takes over the storage, Transp_Q does the same to
  // that view, and Mul_QV consumes the last: 2·diag(3, 4)·(1, 1) = (6, 8).
  Held y(Mul_QV(Transp_Q(Mul_SQ(2.0, OwningTemporary())), &v.v));
  ASSERT_EQ(LAResult(), 0);
  EXPECT_EQ(Components(y.v), (std::vector<double>{6, 8}));

  // A temporary that someone still holds keeps its storage; sums never take it over.
  QMatrix* held = OwningTemporary();
  // The extra lock keeps the temporary alive through the operators below, so none of them may take
  // its storage.
  Q_Lock(held);
  {
    HeldQ scaled(Mul_SQ(2.0, held));
    EXPECT_FALSE(scaled.q->OwnsData);
    EXPECT_TRUE(held->OwnsData);
    HeldQ sum(Add_QQ(held, scaled.q));
    ASSERT_EQ(LAResult(), 0);
    EXPECT_FALSE(sum.q->OwnsData);
    // A plus 2·A over the same storage folds into one diagonal factor, 1 + 2 = 3, giving 3·(3, 4)
    // = (9, 12).
    EXPECT_EQ(sum.q->MultiplierD, 3.0);
    Held p(Mul_QV(sum.q, &v.v));
    EXPECT_EQ(Components(p.v), (std::vector<double>{9, 12}));
  }
  Q_Unlock(held);
}

TEST_F(MatrixOperators, WhileAnErrorIsPendingMatrixOperatorsAreNeutral) {
  OwnedQMatrix a("A", 2, false, LAByRows, {{1, 1, 3.0}, {2, 2, 4.0}});
  OwnedVector v("v", {1, 1});
  QMatrix* view = Diag_Q(&a.q);  // made before the error and consumed after it
  LAError(LAZeroPivot, "elsewhere", nullptr, nullptr, nullptr);
  // The view is still consumed even though no product is computed.
  EXPECT_EQ(Mul_QV(view, &v.v), nullptr);
  EXPECT_EQ(MulInv_QV(&a.q, &v.v), nullptr);
  EXPECT_EQ(Transp_Q(&a.q), nullptr);
  EXPECT_EQ(Add_QQ(&a.q, &a.q), nullptr);
  EXPECT_EQ(Mul_SQ(2, &a.q), nullptr);
  EXPECT_EQ(OrthoRightKer_VQ(&v.v, &a.q), nullptr);
  EXPECT_EQ(Raised(), "in elsewhere:");
  EXPECT_FALSE(a.q.State->ElSorted);
}

TEST_F(MatrixOperators, NoMemoryAnywhereInASweepLeavesTheIterateAndLeaksNothing) {
  OwnedQMatrix a("A", 3, false, LAByColumns, {{1, 1, 4}, {2, 1, 1}, {2, 2, 4}, {3, 2, 1}, {3, 3, 4}, {1, 3, 1}});
  OwnedVector x("x", {1, 1, 1});
  OwnedVector r("r", {1, 2, 3});
  // One step x += (Diag(A)/1.2 + Lower(A))^(-1)·r, built from scaled, summed and inverted views.
  auto sweep = [&] { AddAsgn_VV(&x.v, MulInv_QV(Add_QQ(Mul_SQ(1 / 1.2, Diag_Q(&a.q)), Lower_Q(&a.q)), &r.v)); };
  LAFailAllocationAt(-1);
  // A run with no forced failure counts the allocation requests that one sweep makes.
  sweep();
  ASSERT_EQ(LAResult(), 0);
  long requests = LAAllocationsRequested();
  ASSERT_GT(requests, 8);
  // Failing each request in turn must end in LAOutOfMemory with x untouched, since AddAsgn_VV
  // returns at once while an error is pending.
  for (long failAt = 0; failAt < requests; ++failAt) {
    ClearLAResult();
    V_SetAllCmp(&x.v, 1.0);
    LAFailAllocationAt(failAt);
    sweep();
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    EXPECT_EQ(x.values(), (std::vector<double>{1, 1, 1})) << failAt;
  }
}

TEST_F(MatrixOperators, ProjectionsRemoveTheKernelComponent) {
  OwnedVector v("v", {1, 2, 6});
  OwnedVector unit("u", {1, 1, 1});
  OwnedVector axis("e", {0, 0, 5});  // normalised to (0, 0, 1)
  OwnedQMatrix a("A", 3, false, LAByRows, {{1, 1, 1}});
  // The right kernel is the constant vector (1, 1, 1), and the left one is the third axis.
  Q_SetKer(&a.q, &unit.v, &axis.v);
  EXPECT_EQ(OrthoRightKer_VQ(&v.v, &a.q), &v.v);
  EXPECT_EQ(v.values(), (std::vector<double>{-2, -1, 3}));  // mean 3 removed
  OrthoLeftKer_VQ(&v.v, &a.q);
  EXPECT_EQ(v.values(), (std::vector<double>{-2, -1, 0}));  // third component removed
  // The transpose reads the kernels the other way round.
  HeldQ t(Transp_Q(&a.q));
  OrthoRightKer_VQ(&v.v, t.q);
  EXPECT_EQ(v.values(), (std::vector<double>{-2, -1, 0}));
  OrthoLeftKer_VQ(&v.v, t.q);
  EXPECT_EQ(v.values(), (std::vector<double>{-1, 0, 1}));

  // A symmetric matrix's left kernel is its right one; without a kernel nothing changes.
  OwnedQMatrix s("S", 3, true, LAByRows, {{1, 1, 1}});
  // S gets only a right kernel, the third axis, and OrthoLeftKer_VQ uses it because S is
  // symmetric.
  Q_SetKer(&s.q, &axis.v, nullptr);
  OwnedVector w("w", {1, 2, 3});
  OrthoLeftKer_VQ(&w.v, &s.q);
  EXPECT_EQ(w.values(), (std::vector<double>{1, 2, 0}));
  OwnedQMatrix none("N", 3, false, LAByRows, {});
  OrthoRightKer_VQ(&w.v, &none.q);
  EXPECT_EQ(w.values(), (std::vector<double>{1, 2, 0}));

  OwnedVector shortV("s", {1, 1});
  OrthoRightKer_VQ(&shortV.v, &a.q);
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  EXPECT_EQ(Raised(), "in OrthoRightKer_VQ for s, A:");
  ClearLAResult();
  // A Mul_SV view is a temporary, not a normal vector, so it cannot be projected in place.
  OrthoLeftKer_VQ(Mul_SV(2, &w.v), &a.q);
  EXPECT_EQ(LAResult(), LANotLValue);
}

}  // namespace
}  // namespace linalg_test
