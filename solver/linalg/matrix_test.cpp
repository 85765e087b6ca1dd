// Matrix: a rectangular matrix in both storages, its bounds, element lookup, sorting, and its
// product, scaled and transposed views.
#include "matrix.h"

#include "linalg_test_support.h"
#include "operats.h"

namespace linalg_test {
namespace {

using MatrixTest = LinalgTest;

// The 2 x 3 matrix
//   [ 1 0 2 ]
//   [ 0 3 4 ]
const std::vector<Triple> Rect = {{1, 1, 1}, {1, 3, 2}, {2, 2, 3}, {2, 3, 4}};

// Builds Rect as an owning 2 x 3 matrix in the given storage, destroyed with the object; each
// entry's position is the index the line does not fix, column by rows and row by columns.
struct OwnedMatrix {
  Matrix m;
  OwnedMatrix(const char* name, int order) {
    M_Constr(&m, name, 2, 3, order, LANormal, true);
    LAIndex lines = order == LAByRows ? 2 : 3;
    for (LAIndex i = 1; i <= lines; ++i) {
      std::vector<Triple> line;
      for (const Triple& t : Rect) {
        if ((order == LAByRows ? t.row : t.clm) == i) line.push_back(t);
      }
      // Each line in descending order, so sorting has work to do.
      M_SetLen(&m, i, static_cast<LAIndex>(line.size()));
      for (size_t e = 0; e < line.size(); ++e) {
        // Entries are taken from the line's last triple back: by rows, row 2 gets position 3 then
        // 2, and by columns, column 3 gets row 2 then row 1.
        const Triple& t = line[line.size() - 1 - e];
        M_SetEntry(&m, i, static_cast<LAIndex>(e), order == LAByRows ? t.clm : t.row, t.val);
      }
    }
  }
  ~OwnedMatrix() { M_Destr(&m); }
};

TEST_F(MatrixTest, EitherStorageHoldsTheSameElements) {
  for (int order : {LAByRows, LAByColumns}) {
    OwnedMatrix a("M", order);
    ASSERT_EQ(LAResult(), 0);
    EXPECT_EQ(M_GetRowDim(&a.m), 2);
    EXPECT_EQ(M_GetClmDim(&a.m), 3);
    EXPECT_EQ(M_GetElOrder(&a.m), order);
    a.m.Multiplier = 10.0;  // not applied by the lookup
    const double expected[2][3] = {{1, 0, 2}, {0, 3, 4}};
    for (LAIndex r = 1; r <= 2; ++r) {
      // Zeros come from places with no entry, e.g. (1,2) by rows, where row 1 holds only columns 3
      // and 1.
      for (LAIndex c = 1; c <= 3; ++c) EXPECT_EQ(M_GetEl(&a.m, r, c), expected[r - 1][c - 1]) << order;
    }
    M_SortEl(&a.m);
    EXPECT_TRUE(*a.m.ElSorted);
    LAIndex line = order == LAByRows ? 2 : 3;  // row 2 or column 3 hold two entries
    // Sorting puts row 2 in order (2, 3) by rows and column 3 in order (1, 2) by columns.
    EXPECT_LT(M_GetPos(&a.m, line, 0), M_GetPos(&a.m, line, 1));
    // Resetting any line's length clears the shared sorted flag.
    M_SetLen(&a.m, 1, 1);
    EXPECT_FALSE(*a.m.ElSorted);
  }
}

TEST_F(MatrixTest, IndicesAreCheckedAgainstTheirOwnDimension) {
  struct Case {
    int order;
    LAIndex roc, entry, pos;
  };
  // By rows there are 2 lines whose positions run to 3; by columns 3 lines whose positions run to 2.
  const Case bad[] = {{LAByRows, 3, 0, 1}, {LAByRows, 1, 0, 4}, {LAByRows, 1, 2, 1}, {LAByRows, -1, 0, 1},
                      {LAByColumns, 4, 0, 1}, {LAByColumns, 3, 0, 3}, {LAByColumns, 3, -1, 1}};
  // The bad cases are a line past the line count, a position past the other dimension, an entry at
  // the line's length (row 1 holds 2, so entry 2), and a negative index; each gets a fresh matrix.
  for (const Case& c : bad) {
    OwnedMatrix a("M", c.order);
    M_SetEntry(&a.m, c.roc, c.entry, c.pos, 9.0);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << c.order << " " << c.roc << " " << c.entry << " " << c.pos;
    EXPECT_EQ(Raised(), "in M_SetEntry for M:");
    ClearLAResult();
  }
  OwnedMatrix a("M", LAByColumns);
  M_SetEntry(&a.m, 3, 1, 2, 9.0);  // the last column, the last row: in range
  EXPECT_EQ(M_GetVal(&a.m, 3, 1), 9.0);
  M_AddVal(&a.m, 3, 1, 1.0);
  // The added 1.0 makes 9 + 1 = 10 at column 3, row 2.
  EXPECT_EQ(M_GetEl(&a.m, 2, 3), 10.0);
  // Row 3 is past the 2 rows, column 4 is past the 3 columns, and row 0 is below the 1-based
  // range; each reads 0 and raises the error.
  for (auto rc : {std::pair<LAIndex, LAIndex>{3, 1}, {1, 4}, {0, 1}}) {
    ClearLAResult();
    EXPECT_EQ(M_GetEl(&a.m, rc.first, rc.second), 0.0);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange);
  }
  ClearLAResult();
  // By columns there are only 3 lines.
  M_SetLen(&a.m, 4, 1);
  EXPECT_EQ(LAResult(), LAIndexOutOfRange);
  ClearLAResult();
  EXPECT_EQ(M_GetLen(&a.m, 4), 0);
  EXPECT_EQ(Raised(), "in M_GetLen for M:");

  ClearLAResult();
  Matrix refused;
  // A negative dimension is refused, both dimensions are left 0, and M_Destr is still called on
  // it.
  M_Constr(&refused, "R", 2, -3, LAByRows, LANormal, true);
  EXPECT_EQ(LAResult(), LAIndexOutOfRange);
  EXPECT_EQ(refused.RowDim + refused.ClmDim, 0u);
  M_Destr(&refused);
  ClearLAResult();
  // Each of the four allocations fails once, and every failure leaves RowDim 0 and Len null.
  for (long failAt = 0; failAt < 4; ++failAt) {  // name, lengths, lines, sorted flag
    LAFailAllocationAt(failAt);
    Matrix m;
    M_Constr(&m, "F", 2, 3, LAByRows, LANormal, true);
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    EXPECT_EQ(m.RowDim, 0u);
    EXPECT_EQ(m.Len, nullptr);
    M_Destr(&m);
    ClearLAResult();
  }
}

TEST_F(MatrixTest, OnlyANormalMatrixTakesNewLines) {
  OwnedMatrix a("M", LAByRows);
  // The transposed view is not LANormal, so it cannot take a new line length; the message uses the
  // view's name (M)^T.
  Matrix* view = Transp_M(&a.m);
  M_Lock(view);
  M_SetLen(view, 1, 1);
  EXPECT_EQ(LAResult(), LANotLValue);
  EXPECT_EQ(Raised(), "in M_SetLen for (M)^T:");
  M_Unlock(view);
}

TEST_F(MatrixTest, ProductsOfTheMatrixItsTransposeAndAScaledView) {
  for (int order : {LAByRows, LAByColumns}) {
    OwnedMatrix a("M", order);
    OwnedVector x3("x", {1, 2, 3});
    OwnedVector x2("y", {1, -1});
    // By hand: M (1,2,3) = (1+6, 6+12) = (7, 18); M^T (1,-1) = (1, -3, 2-4) = (1, -3, -2).
    Held y(Mul_MV(&a.m, &x3.v));
    ASSERT_EQ(LAResult(), 0);
    EXPECT_EQ(Components(y.v), (std::vector<double>{7, 18}));
    EXPECT_STREQ(y.v->Name, "(M) * (x)");
    Held t(Mul_MV(Transp_M(&a.m), &x2.v));
    EXPECT_EQ(Components(t.v), (std::vector<double>{1, -3, -2}));
    // Both multipliers combine into 2 · -1 · (7, 18) = (-14, -36), and each appears in the name in
    // exponent form.
    Held s(Mul_MV(Mul_SM(2.0, &a.m), Mul_SV(-1.0, &x3.v)));
    EXPECT_EQ(Components(s.v), (std::vector<double>{-14, -36}));
    EXPECT_STREQ(s.v->Name, "( 2.00000e+00 * (M)) * (-1.00000e+00 * (x))");

    // x2 has 2 components, but M has 3 columns; the message names the matrix and the vector's own
    // name, y.
    Mul_MV(&a.m, &x2.v);
    EXPECT_EQ(LAResult(), LADimensionMismatch);
    EXPECT_EQ(Raised(), "in Mul_MV for M, y:");
    ClearLAResult();
  }
}

}  // namespace
}  // namespace linalg_test
