// QMatrix: construction and destruction, lines and entries, element lookup in every storage,
// sorting, the diagonal, structure changes after both, and the null space.
#include "qmatrix.h"

#include "linalg_test_support.h"
#include "operats.h"

namespace linalg_test {
namespace {

using QMatrixTest = LinalgTest;

// Construction with ownsData true must leave every line empty with its InvDiagEl slot at 0.0 and
// all three multipliers at 1.0. The shared State must report nothing sorted or found. ZeroInDiag
// starts true because no diagonal is known yet. The ILU record is already allocated while
// ILUExists is false, and EigenvalInfo stays null until a caller stores an estimate.
TEST_F(QMatrixTest, ConstructionAllocatesEveryLineAndTheSharedCaches) {
  QMatrix q;
  Q_Constr(&q, "jacobian", 3, false, LAByColumns, LANormal, true);
  ASSERT_EQ(LAResult(), 0);
  EXPECT_EQ(Q_GetDim(&q), 3);
  EXPECT_FALSE(Q_GetSymmetry(&q));
  EXPECT_EQ(Q_GetElOrder(&q), LAByColumns);
  EXPECT_STREQ(Q_GetName(&q), "jacobian");
  EXPECT_EQ(q.MultiplierD, 1.0);
  EXPECT_EQ(q.MultiplierU, 1.0);
  EXPECT_EQ(q.MultiplierL, 1.0);
  for (LAIndex i = 1; i <= 3; ++i) {
    EXPECT_EQ(Q_GetLen(&q, i), 0);
    EXPECT_EQ(q.El[i], nullptr);
    EXPECT_EQ(q.InvDiagEl[i], 0.0);
  }
  ASSERT_NE(q.State, nullptr);
  EXPECT_FALSE(q.State->ElSorted);
  EXPECT_FALSE(q.State->DiagElAlloc);
  EXPECT_TRUE(q.State->ZeroInDiag);
  EXPECT_FALSE(q.State->ILUExists);
  EXPECT_NE(q.ILU, nullptr);
  EXPECT_EQ(q.EigenvalInfo, nullptr);
  EXPECT_FALSE(Q_KerDefined(&q));
  Q_Destr(&q);
}

TEST_F(QMatrixTest, ARefusedDimensionOrAFailedAllocationLeavesAnEmptyMatrix) {
  // Negative dimensions, and one past the largest uint32_t that Dim cannot hold, must each raise
  // LAIndexOutOfRange naming Q_Constr. They must leave Dim 0 and Len null, so Q_Destr finds
  // nothing to release.
  for (LAIndex dim : {LAIndex(-1), LAIndex(-1000), LAIndex(UINT32_MAX) + 1}) {
    ClearLAResult();
    QMatrix q;
    Q_Constr(&q, "A", dim, false, LAByRows, LANormal, true);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << dim;
    EXPECT_EQ(Raised(), "in Q_Constr for A:");
    EXPECT_EQ(q.Dim, 0u);
    EXPECT_EQ(q.Len, nullptr);
    Q_Destr(&q);
  }
  // Requests: name, then the six parts of the structure. Whichever fails, nothing half-made stays.
  for (long failAt = 0; failAt < 7; ++failAt) {
    ClearLAResult();
    // failAt counts allocation requests from 0. Failing each of the seven requests in turn (the
    // name, then six structure parts) shows that every earlier request is undone, State included.
    LAFailAllocationAt(failAt);
    QMatrix q;
    Q_Constr(&q, "A", 4, true, LAByRows, LANormal, true);
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    EXPECT_EQ(Raised(), "in Q_Constr for A:") << failAt;
    EXPECT_EQ(q.Dim, 0u) << failAt;
    EXPECT_EQ(q.Len, nullptr) << failAt;
    EXPECT_EQ(q.State, nullptr) << failAt;
    // Usable afterwards: every index is out of range, products of dimension 0 work.
    ClearLAResult();
    // On the empty matrix, index 1 already exceeds Dim 0, so Q_SetLen refuses with
    // LAIndexOutOfRange.
    Q_SetLen(&q, 1, 2);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << failAt;
    ClearLAResult();
    Vector empty;
    V_Constr(&empty, "e", 0, LANormal, true);
    // Products of dimension 0 on the empty matrix, including the inverse of its diagonal view,
    // must finish without error. V_Unlock releases each returned vector.
    V_Unlock(MulInv_QV(Diag_Q(&q), &empty));
    V_Unlock(Mul_QV(&q, &empty));
    EXPECT_EQ(LAResult(), 0) << failAt;
    V_Destr(&empty);
    Q_Destr(&q);
  }
  // -1 turns the injected allocation failure off before the pending-error case.
  LAFailAllocationAt(-1);
  QMatrix pending;
  // With an error already pending, Q_Constr does nothing and raises nothing of its own: Raised
  // still names the earlier procedure and Dim stays 0.
  LAError(LANotSorted, "elsewhere", nullptr, nullptr, nullptr);
  Q_Constr(&pending, "late", 4, false, LAByRows, LANormal, true);
  EXPECT_EQ(Raised(), "in elsewhere:");
  EXPECT_EQ(pending.Dim, 0u);
  Q_Destr(&pending);
}

TEST_F(QMatrixTest, SetLenAllocatesZeroEntriesAndReplacesTheLine) {
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 5.0}, {2, 2, 6.0}});
  Q_SetLen(&a.q, 1, 3);
  ASSERT_EQ(Q_GetLen(&a.q, 1), 3);
  for (LAIndex e = 0; e < 3; ++e) {
    EXPECT_EQ(Q_GetPos(&a.q, 1, e), 0);
    EXPECT_EQ(Q_GetVal(&a.q, 1, e), 0.0);
  }
  // Length 0 releases the line's entries and nulls its pointer without raising anything.
  Q_SetLen(&a.q, 1, 0);
  EXPECT_EQ(Q_GetLen(&a.q, 1), 0);
  EXPECT_EQ(a.q.El[1], nullptr);
  EXPECT_EQ(LAResult(), 0);

  struct Case {
    LAIndex roc, len;
  };
  // Roc 0 and 3 lie outside 1..2, -1 is negative, and the lengths -1 and 2^32 do not fit a
  // uint32_t Len.
  for (Case c : {Case{0, 1}, Case{3, 1}, Case{-1, 1}, Case{1, -1}, Case{1, LAIndex(UINT32_MAX) + 1}}) {
    ClearLAResult();
    Q_SetLen(&a.q, c.roc, c.len);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << c.roc << " " << c.len;
    EXPECT_EQ(Raised(), "in Q_SetLen for A:");
  }
  ClearLAResult();
  EXPECT_EQ(Q_GetLen(&a.q, 2), 1);  // untouched by the refused calls

  // No memory for the entries: the line is left empty, never a length without entries.
  LAFailAllocationAt(0);
  Q_SetLen(&a.q, 2, 4);
  EXPECT_EQ(LAResult(), LAOutOfMemory);
  ClearLAResult();
  EXPECT_EQ(Q_GetLen(&a.q, 2), 0);
  EXPECT_EQ(a.q.El[2], nullptr);
}

TEST_F(QMatrixTest, OnlyANormalMatrixTakesNewLines) {
  OwnedQMatrix a("A", 2, false, LAByRows, {{1, 1, 5.0}});
  HeldQ diag(Diag_Q(&a.q));
  // Diag_Q returns a view rather than a LANormal instance, so Q_SetLen raises LANotLValue and
  // names the view Diag(A).
  Q_SetLen(diag.q, 1, 2);
  EXPECT_EQ(LAResult(), LANotLValue);
  EXPECT_EQ(Raised(), "in Q_SetLen for Diag(A):");
  ClearLAResult();
  Q_SetLen(diag.q, 5, 2);  // the instance is checked before the index
  EXPECT_EQ(LAResult(), LANotLValue);
  ClearLAResult();
  EXPECT_EQ(Q_GetLen(&a.q, 1), 1);
}

TEST_F(QMatrixTest, EntriesAreSetReadAndAddedWithinTheirLine) {
  OwnedQMatrix a("A", 3, false, LAByRows, {{1, 2, 4.0}, {1, 3, 5.0}});
  // Row 1's triples land in the given order, so entry 0 has Pos 2 and entry 1 has Pos 3. Adding
  // 0.5 to entry 1 gives 5.0 + 0.5 = 5.5.
  Q_AddVal(&a.q, 1, 1, 0.5);
  EXPECT_EQ(Q_GetPos(&a.q, 1, 0), 2);
  EXPECT_EQ(Q_GetVal(&a.q, 1, 1), 5.5);
  Q_SetEntry(&a.q, 1, 0, 1, -2.0);
  EXPECT_EQ(Q_GetPos(&a.q, 1, 0), 1);
  EXPECT_EQ(Q_GetVal(&a.q, 1, 0), -2.0);

  struct Case {
    LAIndex roc, entry, pos;
  };
  // Line 1 holds entries 0 and 1; positions run over 1..3.
  const Case bad[] = {{0, 0, 1}, {4, 0, 1}, {-1, 0, 1}, {1, 2, 1}, {1, -1, 1}, {2, 0, 1}, {1, 0, 0}, {1, 0, 4}, {1, 0, -3}};
  // Every case must raise LAIndexOutOfRange and leave both entries as they were, which is checked
  // after the loop. Row 2 is empty, so its entry 0 is out of range as well.
  for (const Case& c : bad) {
    ClearLAResult();
    Q_SetEntry(&a.q, c.roc, c.entry, c.pos, 9.0);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << c.roc << " " << c.entry << " " << c.pos;
    EXPECT_EQ(Raised(), "in Q_SetEntry for A:");
    // Only cases with a valid pos are retried through the readers, because those take no position.
    // For a bad roc or entry, each reader must give 0.0 (Q_AddVal changes nothing) and name its
    // own procedure.
    if (c.pos >= 1 && c.pos <= 3) {
      struct Reader {
        const char* proc;
        double (*read)(QMatrix*, LAIndex, LAIndex);
      };
      const Reader readers[] = {
          {"in Q_GetPos for A:", [](QMatrix* q, LAIndex r, LAIndex e) { return double(Q_GetPos(q, r, e)); }},
          {"in Q_GetVal for A:", Q_GetVal},
          {"in Q_AddVal for A:", [](QMatrix* q, LAIndex r, LAIndex e) { Q_AddVal(q, r, e, 9.0); return 0.0; }},
      };
      for (const Reader& reader : readers) {
        ClearLAResult();
        EXPECT_EQ(reader.read(&a.q, c.roc, c.entry), 0.0);
        EXPECT_EQ(LAResult(), LAIndexOutOfRange);
        EXPECT_EQ(Raised(), reader.proc);
      }
    }
  }
  ClearLAResult();
  EXPECT_EQ(Q_GetVal(&a.q, 1, 0), -2.0);
  EXPECT_EQ(Q_GetVal(&a.q, 1, 1), 5.5);
}

// The 3 x 3 matrix
//   [ 2 1 0 ]
//   [ 4 3 7 ]
//   [ 0 6 5 ]
// in each storage; the symmetric one is its upper triangle mirrored.
const std::vector<Triple> General = {{1, 1, 2}, {1, 2, 1}, {2, 1, 4}, {2, 2, 3}, {2, 3, 7}, {3, 2, 6}, {3, 3, 5}};
// Upper keeps only entries with row <= column, as symmetric storage does. Mirroring it puts 1 at
// (2,1) and 7 at (3,2) where General has 4 and 6.
const std::vector<Triple> Upper = {{1, 1, 2}, {1, 2, 1}, {2, 2, 3}, {2, 3, 7}, {3, 3, 5}};

TEST_F(QMatrixTest, ElementsReadTheSameInEveryStorageWithTheirMultipliers) {
  struct Storage {
    bool symmetric;
    int order;
  };
  for (Storage s : {Storage{false, LAByRows}, Storage{false, LAByColumns}, Storage{true, LAByRows},
                    Storage{true, LAByColumns}}) {
    const auto& triples = s.symmetric ? Upper : General;
    OwnedQMatrix a("A", 3, s.symmetric, s.order, triples);
    // Distinct multipliers expose any mix-up between diagonal, upper and lower. In general storage
    // (2,3) reads 7 * 3 = 21 and (3,2) reads 6 * 5 = 30. In symmetric storage (3,2) mirrors the
    // stored 7 and, being below the diagonal, reads 7 * 5 = 35.
    a.q.MultiplierD = 2.0;
    a.q.MultiplierU = 3.0;
    a.q.MultiplierL = 5.0;
    // Dense builds the expected full 3 x 3 array from the same triples and multipliers, and
    // Q_GetEl must match it at all nine places in each of the four storages.
    auto dense = Dense(3, triples, s.symmetric, 2.0, 3.0, 5.0);
    for (LAIndex r = 1; r <= 3; ++r) {
      for (LAIndex c = 1; c <= 3; ++c) {
        EXPECT_EQ(Q_GetEl(&a.q, r, c), dense[r - 1][c - 1]) << s.symmetric << s.order << " " << r << "," << c;
      }
    }
    // Row 0, column 4 and negative indices must each read 0.0 and raise LAIndexOutOfRange naming
    // Q_GetEl.
    for (auto rc : {std::pair<LAIndex, LAIndex>{0, 1}, {1, 4}, {-1, 2}, {2, -7}}) {
      ClearLAResult();
      EXPECT_EQ(Q_GetEl(&a.q, rc.first, rc.second), 0.0);
      EXPECT_EQ(LAResult(), LAIndexOutOfRange);
      EXPECT_EQ(Raised(), "in Q_GetEl for A:");
    }
    // The pending error is cleared before the next storage, because Q_Constr does nothing while
    // one is pending.
    ClearLAResult();
  }
}

TEST_F(QMatrixTest, OfTwoEntriesAtOnePlaceTheLaterCounts) {
  // Column 1 holds (2,1)=3, (1,1)=1 and (2,1)=8 in that order. The lookup keeps the last match, so
  // it reads 8, not 3.
  OwnedQMatrix a("A", 2, false, LAByColumns, {{2, 1, 3.0}, {1, 1, 1.0}, {2, 1, 8.0}});
  EXPECT_EQ(Q_GetEl(&a.q, 2, 1), 8.0);
  // Row 1 stores (1,2) twice. Reading (2,1) looks up that mirror in row 1 and also takes the later
  // 4.0.
  OwnedQMatrix s("S", 2, true, LAByRows, {{1, 2, 3.0}, {1, 2, 4.0}});
  EXPECT_EQ(Q_GetEl(&s.q, 2, 1), 4.0);  // the mirror reads the same line
}

TEST_F(QMatrixTest, SortingOrdersEveryLineAndChecksASymmetricTriangle) {
  // Row 1 is given as Pos 3, 1, 2. After sorting, entry e must hold Pos e+1 with value e+1, so
  // each value moves with its position.
  OwnedQMatrix a("A", 3, false, LAByRows, {{1, 3, 3.0}, {1, 1, 1.0}, {1, 2, 2.0}, {3, 1, 9.0}});
  Q_SortEl(&a.q);
  EXPECT_EQ(LAResult(), 0);
  EXPECT_TRUE(a.q.State->ElSorted);
  for (LAIndex e = 0; e < 3; ++e) {
    EXPECT_EQ(Q_GetPos(&a.q, 1, e), e + 1);
    EXPECT_EQ(Q_GetVal(&a.q, 1, e), e + 1.0);
  }

  struct Case {
    int order;
    std::vector<Triple> triples;
    bool lowerStored;
  };
  // Entries below the diagonal of a symmetric matrix: row 2's Pos 1 by rows, column 1's Pos 2 by columns.
  const Case cases[] = {
      {LAByRows, {{1, 1, 1}, {1, 2, 2}, {2, 2, 3}}, false},
      {LAByRows, {{1, 1, 1}, {2, 1, 2}, {2, 2, 3}}, true},
      {LAByColumns, {{1, 1, 1}, {1, 2, 2}, {2, 2, 3}}, false},
      {LAByColumns, {{1, 1, 1}, {2, 1, 2}, {2, 2, 3}}, true},
  };
  // Sorting a symmetric matrix also checks that no entry lies below the diagonal. Such an entry
  // raises LALowerTriangleStored naming Q_SortEl, in both row and column storage.
  for (const Case& c : cases) {
    ClearLAResult();
    OwnedQMatrix s("S", 2, true, c.order, c.triples);
    Q_SortEl(&s.q);
    EXPECT_EQ(LAResult(), c.lowerStored ? LALowerTriangleStored : 0) << c.order;
    if (c.lowerStored) {
      EXPECT_EQ(Raised(), "in Q_SortEl for S:");
    }
    EXPECT_TRUE(s.q.State->ElSorted);  // marked sorted either way
  }
}

TEST_F(QMatrixTest, TheDiagonalIsFoundOnceWithItsInverse) {
  // Only columns 2 and 3 are checked: 1/8 = 0.125 and 1/-0.5 = -2. Column 1 holds two entries at
  // (1,1).
  OwnedQMatrix a("A", 3, false, LAByColumns, {{2, 1, 4}, {1, 1, 2}, {1, 1, 9}, {2, 2, 8}, {3, 3, -0.5}});
  Q_SortEl(&a.q);
  Q_AllocInvDiagEl(&a.q);
  EXPECT_TRUE(a.q.State->DiagElAlloc);
  EXPECT_FALSE(a.q.State->ZeroInDiag);
  EXPECT_EQ(a.q.InvDiagEl[2], 0.125);
  EXPECT_EQ(a.q.InvDiagEl[3], -2.0);
  EXPECT_EQ(a.q.DiagEl[2]->Val, 8.0);

  // The inverse is a snapshot; the reference follows the entry.
  Q_SetEntry(&a.q, 2, 0, 2, 16.0);
  // Rewriting an entry at its own position keeps the caches valid, so Q_AllocInvDiagEl leaves
  // InvDiagEl[2] at 0.125. DiagEl[2] still points at the same entry, which now holds 16.
  Q_AllocInvDiagEl(&a.q);
  EXPECT_EQ(a.q.InvDiagEl[2], 0.125);
  EXPECT_EQ(a.q.DiagEl[2]->Val, 16.0);

  // Symmetric storage finds the diagonal at the end of a sorted line.
  OwnedQMatrix s("S", 2, true, LAByColumns, {{1, 1, 4}, {2, 2, 5}, {1, 2, 1}});
  // After sorting, column 2 holds (1,2) before (2,2), so its diagonal is the last entry: 1/4 =
  // 0.25 and 1/5 = 0.2.
  Q_SortEl(&s.q);
  Q_AllocInvDiagEl(&s.q);
  EXPECT_EQ(s.q.InvDiagEl[1], 0.25);
  EXPECT_EQ(s.q.InvDiagEl[2], 0.2);
}

TEST_F(QMatrixTest, AMissingOrZeroDiagonalLeavesNoInverse) {
  // Column 2 empty, or holding its diagonal as 0.0 (which has no inverse either).
  const std::vector<Triple> cases[] = {{{1, 1, 2}, {3, 3, 1}}, {{1, 1, 2}, {2, 2, 0.0}, {3, 3, 1}}};
  // In both cases the diagonal is marked found but ZeroInDiag is set, and every InvDiagEl stays
  // 0.0, even for the nonzero columns 1 and 3. An empty column points DiagEl at ZeroEl; a stored
  // 0.0 points at its own entry.
  for (const auto& triples : cases) {
    OwnedQMatrix a("A", 3, false, LAByColumns, triples);
    Q_SortEl(&a.q);
    Q_AllocInvDiagEl(&a.q);
    EXPECT_TRUE(a.q.State->DiagElAlloc);
    EXPECT_TRUE(a.q.State->ZeroInDiag) << triples.size();
    for (LAIndex i = 1; i <= 3; ++i) EXPECT_EQ(a.q.InvDiagEl[i], 0.0) << triples.size();
    EXPECT_EQ(a.q.DiagEl[2]->Val, 0.0);
    // Two triples is the case with column 2 empty.
    if (triples.size() == 2) {
      EXPECT_EQ(a.q.DiagEl[2], &ZeroEl);
    }
  }
}

TEST_F(QMatrixTest, ChangingALengthOrAPositionForgetsTheOrderAndTheDiagonal) {
  OwnedQMatrix a("A", 2, false, LAByColumns, {{1, 1, 2}, {2, 2, 4}});
  OwnedVector x("x", {1.0, 1.0});
  // Mul_QV sorts the lines and finds the diagonal, which the assertion confirms before any change
  // is made.
  V_Unlock(Mul_QV(&a.q, &x.v));
  ASSERT_TRUE(a.q.State->ElSorted && a.q.State->DiagElAlloc);

  Q_SetEntry(&a.q, 2, 0, 2, 5.0);  // same position: the caches stay
  EXPECT_TRUE(a.q.State->ElSorted && a.q.State->DiagElAlloc);
  // Moving entry 0 of column 2 to Pos 1 may break the order and the diagonal, so both flags are
  // cleared.
  Q_SetEntry(&a.q, 2, 0, 1, 5.0);
  EXPECT_FALSE(a.q.State->ElSorted);
  EXPECT_FALSE(a.q.State->DiagElAlloc);

  V_Unlock(Mul_QV(&a.q, &x.v));
  ASSERT_TRUE(a.q.State->DiagElAlloc);
  // A new column 2 with its diagonal: the product reads the new entry, not the released one.
  Q_SetLen(&a.q, 2, 1);
  EXPECT_FALSE(a.q.State->ElSorted || a.q.State->DiagElAlloc);
  Q_SetEntry(&a.q, 2, 0, 2, 7.0);
  // Diag(A) times x = (1, 1) must give (2, 7), with the diagonal found anew from the entry set
  // just before.
  Held y(Mul_QV(Diag_Q(&a.q), &x.v));
  ASSERT_EQ(LAResult(), 0);
  EXPECT_EQ(Components(y.v), (std::vector<double>{2.0, 7.0}));
}

TEST_F(QMatrixTest, KernelsAreStoredAsConstantOrNormalised) {
  struct Case {
    std::vector<double> kernel;
    bool unit;
    std::vector<double> normalised;  // empty: none stored
  };
  // A constant kernel is recorded as UnitRightKer with no array. Any other kernel is divided by
  // its Euclidean norm, e.g. (1, 2, 2) / 3. A vector of zeros stores no kernel and raises no
  // error.
  const Case cases[] = {
      {{2, 2, 2}, true, {}},
      {{-1, -1, -1}, true, {}},
      {{1, 2, 2}, false, {1.0 / 3, 2.0 / 3, 2.0 / 3}},  // norm 3
      {{0, 0, 0}, false, {}},                           // vanishing norm: no kernel
  };
  for (const Case& c : cases) {
    // The matrix is symmetric, so a null left kernel is accepted.
    OwnedQMatrix a("A", 3, true, LAByRows, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}});
    OwnedVector k("k", c.kernel);
    Q_SetKer(&a.q, &k.v, nullptr);
    ASSERT_EQ(LAResult(), 0);
    EXPECT_EQ(a.q.UnitRightKer, c.unit);
    if (c.normalised.empty()) {
      EXPECT_EQ(a.q.RightKerCmp, nullptr);
    } else {
      ASSERT_NE(a.q.RightKerCmp, nullptr);
      // RightKerCmp is numbered 1..Dim like the per-line arrays, hence i + 1.
      for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(a.q.RightKerCmp[i + 1], c.normalised[i]);
    }
    EXPECT_EQ(Q_KerDefined(&a.q), c.unit || !c.normalised.empty());
    // Setting again replaces (and frees) the earlier arrays.
    Q_SetKer(&a.q, &k.v, nullptr);
    EXPECT_EQ(LAResult(), 0);
  }
}

TEST_F(QMatrixTest, ANonSymmetricMatrixTakesBothKernelsOfItsDimension) {
  OwnedQMatrix a("A", 2, false, LAByRows, {{1, 1, 1}, {2, 2, 1}});
  OwnedVector right("right", {1, 1});
  OwnedVector left("left", {3, 4});
  OwnedVector shortOne("short", {1});
  Q_SetKer(&a.q, &right.v, &left.v);
  ASSERT_EQ(LAResult(), 0);
  EXPECT_TRUE(a.q.UnitRightKer);
  ASSERT_NE(a.q.LeftKerCmp, nullptr);
  // The left kernel (3, 4) has norm 5, so its second component becomes 4 / 5 = 0.8.
  EXPECT_DOUBLE_EQ(a.q.LeftKerCmp[2], 0.8);

  // A left kernel of dimension 1 against Dim 2 is refused, and the message names the matrix and
  // both vectors.
  Q_SetKer(&a.q, &right.v, &shortOne.v);
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  EXPECT_EQ(Raised(), "in Q_SetKer for A, right, short:");
  ClearLAResult();
  Q_SetKer(&a.q, &shortOne.v, &left.v);
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  ClearLAResult();
  // A non-symmetric matrix takes a left kernel as well, so a null one is refused as a dimension
  // mismatch.
  Q_SetKer(&a.q, &right.v, nullptr);
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  ClearLAResult();
  EXPECT_TRUE(a.q.UnitRightKer);  // the refused calls changed nothing

  // The kernel arrays belong to the storage's owner: a view cannot replace them.
  HeldQ view(Mul_SQ(2.0, &a.q));
  Q_SetKer(view.q, &right.v, &left.v);
  EXPECT_EQ(LAResult(), LANotLValue);
}

TEST_F(QMatrixTest, AKernelIsDefinedOnlyWhenTheThreeMultipliersAgree) {
  OwnedQMatrix a("A", 2, true, LAByRows, {{1, 1, 1}, {1, 2, -1}, {2, 2, 1}});
  OwnedVector k("k", {1, 1});
  Q_SetKer(&a.q, &k.v, nullptr);
  struct Case {
    const char* view;
    QMatrix* (*make)(QMatrix*);
    bool defined;
  };
  const Case cases[] = {
      {"scaled", [](QMatrix* q) { return Mul_SQ(-3.0, q); }, true},
      {"transposed", Transp_Q, true},
      {"lower", Lower_Q, false},  // its diagonal multiplier is 0
      {"diagonal", Diag_Q, false},
      {"upper", Upper_Q, false},
  };
  // Scaling by -3 and transposing keep the three multipliers equal, so the kernel stays defined.
  // Lower_Q, Diag_Q and Upper_Q make them differ, so it does not.
  EXPECT_TRUE(Q_KerDefined(&a.q));
  for (const Case& c : cases) {
    HeldQ view(c.make(&a.q));
    EXPECT_EQ(Q_KerDefined(view.q), c.defined) << c.view;
  }
  // A pending error makes Q_KerDefined false even for the owner.
  LAError(LANotSorted, "elsewhere", nullptr, nullptr, nullptr);
  EXPECT_FALSE(Q_KerDefined(&a.q));
}

TEST_F(QMatrixTest, WhileAnErrorIsPendingEveryOperationIsNeutral) {
  OwnedQMatrix a("A", 2, false, LAByRows, {{1, 1, 3.0}, {2, 1, 4.0}});
  // While the error is pending, getters return 0, 0.0 or "" and setters change nothing. ElSorted
  // still false after clearing shows that Q_SortEl did not run.
  LAError(LAIndexOutOfRange, "elsewhere", nullptr, nullptr, nullptr);
  EXPECT_EQ(Q_GetDim(&a.q), 0);
  EXPECT_STREQ(Q_GetName(&a.q), "");
  EXPECT_EQ(Q_GetLen(&a.q, 1), 0);
  EXPECT_EQ(Q_GetPos(&a.q, 1, 0), 0);
  EXPECT_EQ(Q_GetVal(&a.q, 1, 0), 0.0);
  EXPECT_EQ(Q_GetEl(&a.q, 1, 1), 0.0);
  Q_SetLen(&a.q, 1, 5);
  Q_SetEntry(&a.q, 1, 0, 2, 8.0);
  Q_AddVal(&a.q, 1, 0, 8.0);
  Q_SetName(&a.q, "B");
  Q_SortEl(&a.q);
  Q_AllocInvDiagEl(&a.q);
  EXPECT_EQ(Raised(), "in elsewhere:");
  EXPECT_EQ(Q_EigenvalInfo(&a.q), &a.q.EigenvalInfo);  // the one getter that does not test
  ClearLAResult();
  EXPECT_FALSE(a.q.State->ElSorted);
  EXPECT_EQ(Q_GetLen(&a.q, 1), 1);
  EXPECT_EQ(Q_GetEl(&a.q, 1, 1), 3.0);
  EXPECT_STREQ(Q_GetName(&a.q), "A");
  EXPECT_EQ(Q_GetDim(&a.q), 2);
}

TEST_F(QMatrixTest, DestructionReleasesAFactorAndEstimates) {
  // A computed factor and an estimate are released with their matrix (AddressSanitizer checks).
  QMatrix a;
  Q_Constr(&a, "A", 2, false, LAByRows, LANormal, true);
  // Constructing the ILU record with a line and setting ILUExists by hand makes Q_Destr release
  // the factor. The estimate is stored through Q_EigenvalInfo in zeroed memory so that it is
  // released with the matrix.
  Q_Constr(a.ILU, "ILU(A)", 2, false, LAByRows, LANormal, true);
  Q_SetLen(a.ILU, 1, 2);
  a.State->ILUExists = true;
  *Q_EigenvalInfo(&a) = static_cast<EigenvalEstimate*>(LAAllocZeroed(1, sizeof(EigenvalEstimate)));
  Q_Destr(&a);
  EXPECT_EQ(LAResult(), 0);
}

}  // namespace
}  // namespace linalg_test
