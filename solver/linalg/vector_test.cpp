// Vector: construction and destruction, components set, added and read, the neutral results while
// an error is pending, random components and the retirement of temporaries.
#include "vector.h"

#include <cstdint>
#include <set>

#include "linalg_test_support.h"

namespace linalg_test {
namespace {

using VectorTest = LinalgTest;

TEST_F(VectorTest, ConstructionSetsTheFieldsOrRefusesTheDimension) {
  struct Case {
    LAIndex dim;
    int error;
  };
  // Dimensions that do not fit the 32-bit field are refused as indices out of range, before anything
  // is allocated, and leave an empty vector.
  const Case cases[] = {{0, 0}, {3, 0}, {-1, 4}, {INT64_MIN, 4}, {LAIndex(UINT32_MAX) + 1, 4}};
  for (const Case& c : cases) {
    ClearLAResult();
    Vector v;
    V_Constr(&v, "v", c.dim, LANormal, true);
    EXPECT_EQ(LAResult(), c.error) << c.dim;
    EXPECT_STREQ(v.Name, "v");
    EXPECT_EQ(v.LockCount, 0);
    EXPECT_EQ(v.Multiplier, 1.0);
    EXPECT_EQ(v.InstanceKind, LANormal);
    if (c.error == 0) {
      EXPECT_EQ(v.Dim, c.dim);
      EXPECT_NE(v.Cmp, nullptr);  // dimension 0 still has place 0
    } else {
      EXPECT_EQ(Raised(), "in V_Constr for v:");
      EXPECT_EQ(v.Dim, 0u);
      EXPECT_EQ(v.Cmp, nullptr);
    }
    V_Destr(&v);
    EXPECT_EQ(v.Name, nullptr);
    EXPECT_EQ(v.Cmp, nullptr);
  }
}

TEST_F(VectorTest, AFailedAllocationLeavesAnEmptyVector) {
  // Request 0 is the name, request 1 the components.
  for (long failAt : {0L, 1L}) {
    ClearLAResult();
    LAFailAllocationAt(failAt);
    Vector v;
    V_Constr(&v, "v", 5, LANormal, true);
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    EXPECT_EQ(Raised(), "in V_Constr for v:") << failAt;
    EXPECT_EQ(v.Dim, 0u) << failAt;
    EXPECT_EQ(v.Cmp, nullptr) << failAt;
    ClearLAResult();
    V_SetCmp(&v, 1, 1.0);  // refused, not written through a missing array
    EXPECT_EQ(LAResult(), LAIndexOutOfRange);
    V_Destr(&v);
  }
}

TEST_F(VectorTest, ConstructionWhileAnErrorIsPendingGivesAnEmptyVector) {
  LAError(LAIndexOutOfRange, "elsewhere", nullptr, nullptr, nullptr);
  Vector v;
  V_Constr(&v, "late", 4, LANormal, true);
  EXPECT_EQ(LAResult(), LAIndexOutOfRange);
  EXPECT_EQ(Raised(), "in elsewhere:");  // construction raises nothing of its own
  EXPECT_STREQ(v.Name, "late");
  EXPECT_EQ(v.Dim, 0u);
  EXPECT_EQ(v.Cmp, nullptr);
  ClearLAResult();
  EXPECT_EQ(V_GetDim(&v), 0);
  V_SetAllCmp(&v, 1.0);
  EXPECT_EQ(LAResult(), LANoError);
  V_Destr(&v);
}

TEST_F(VectorTest, ComponentsAreSetAddedAndReadWithinOneToDim) {
  struct Case {
    LAIndex index;
    bool valid;
  };
  const Case cases[] = {{1, true}, {3, true}, {0, false}, {4, false}, {-1, false}, {INT64_MIN, false},
                        {LAIndex(UINT32_MAX) + 2, false}};
  for (const Case& c : cases) {
    ClearLAResult();
    OwnedVector v("v", {1.0, 2.0, 3.0});
    V_SetCmp(&v.v, c.index, 10.0);
    EXPECT_EQ(LAResult(), c.valid ? 0 : 4) << c.index;
    if (!c.valid) {
      EXPECT_EQ(Raised(), "in V_SetCmp for v:");
    }
    ClearLAResult();
    V_AddCmp(&v.v, c.index, 5.0);
    EXPECT_EQ(LAResult(), c.valid ? 0 : 4) << c.index;
    if (!c.valid) {
      EXPECT_EQ(Raised(), "in V_AddCmp for v:");
    }
    ClearLAResult();
    double read = V_GetCmp(&v.v, c.index);
    EXPECT_EQ(LAResult(), c.valid ? 0 : 4) << c.index;
    if (c.valid) {
      EXPECT_EQ(read, 15.0);
    } else {
      EXPECT_EQ(Raised(), "in V_GetCmp for v:");
      EXPECT_EQ(read, 0.0);
      EXPECT_EQ(v.values(), (std::vector<double>{1.0, 2.0, 3.0}));  // unchanged
    }
  }
}

TEST_F(VectorTest, OnlyANormalVectorThatHoldsItsComponentsCanBeWritten) {
  OwnedVector owner("owner", {1.0, 2.0});
  Vector view;  // a view: normal, sharing the owner's components
  V_Constr(&view, "view", 2, LANormal, false);
  view.Cmp = owner.v.Cmp;
  Vector temporary;  // a temporary in a record of the test's own, never unlocked
  V_Constr(&temporary, "temporary", 2, LATemporary, true);
  temporary.Cmp[1] = 7.0;

  for (Vector* target : {&view, &temporary}) {
    ClearLAResult();
    V_SetCmp(target, 1, 9.0);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << target->Name;
    ClearLAResult();
    V_AddCmp(target, 1, 9.0);
    EXPECT_EQ(LAResult(), LAIndexOutOfRange) << target->Name;
  }
  EXPECT_EQ(owner.values(), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(temporary.Cmp[1], 7.0);
  ClearLAResult();
  EXPECT_EQ(V_GetCmp(&view, 2), 2.0);  // reading is fine
  V_Destr(&view);
  V_Destr(&temporary);
  EXPECT_EQ(owner.values(), (std::vector<double>{1.0, 2.0}));  // the view freed nothing
}

TEST_F(VectorTest, WhileAnErrorIsPendingEveryOperationIsNeutral) {
  OwnedVector v("v", {1.0, 2.0});
  LAError(LADimensionMismatch, "elsewhere", nullptr, nullptr, nullptr);
  EXPECT_STREQ(V_GetName(&v.v), "");
  EXPECT_EQ(V_GetDim(&v.v), 0);
  EXPECT_EQ(V_GetCmp(&v.v, 1), 0.0);
  EXPECT_EQ(V_GetCmp(&v.v, 99), 0.0);
  V_SetCmp(&v.v, 1, 5.0);
  V_AddCmp(&v.v, 1, 5.0);
  V_SetAllCmp(&v.v, 5.0);
  V_SetRndCmp(&v.v);
  V_SetName(&v.v, "renamed");
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  EXPECT_EQ(Raised(), "in elsewhere:");
  ClearLAResult();
  EXPECT_STREQ(V_GetName(&v.v), "v");
  EXPECT_EQ(V_GetDim(&v.v), 2);
  EXPECT_EQ(v.values(), (std::vector<double>{1.0, 2.0}));
}

TEST_F(VectorTest, NamesAreReplacedOrKeptWhenNoMemoryIsLeft) {
  OwnedVector v("v", {1.0});
  V_SetName(&v.v, "source");
  EXPECT_STREQ(V_GetName(&v.v), "source");
  LAFailAllocationAt(0);
  V_SetName(&v.v, "lost");
  EXPECT_EQ(LAResult(), LAOutOfMemory);
  EXPECT_EQ(Raised(), "in V_SetName for lost:");
  ClearLAResult();
  EXPECT_STREQ(V_GetName(&v.v), "source");
}

TEST_F(VectorTest, SettingAllOrRandomComponentsResetsTheMultiplier) {
  OwnedVector v("v", {0.0, 0.0, 0.0, 0.0});
  v.v.Multiplier = 4.0;
  V_SetAllCmp(&v.v, 2.5);
  EXPECT_EQ(v.values(), (std::vector<double>{2.5, 2.5, 2.5, 2.5}));
  EXPECT_EQ(v.v.Multiplier, 1.0);

  OwnedVector r("r", std::vector<double>(1000, 0.0));
  r.v.Multiplier = -1.0;
  V_SetRndCmp(&r.v);
  EXPECT_EQ(r.v.Multiplier, 1.0);
  std::set<double> distinct;
  for (double c : r.values()) {
    // An integer of 0..2^31-1 divided by 2^31: in [0, 1) and a whole multiple of 2^-31.
    EXPECT_GE(c, 0.0);
    EXPECT_LT(c, 1.0);
    double scaled = c * 2147483648.0;
    EXPECT_EQ(scaled, std::floor(scaled));
    distinct.insert(c);
  }
  EXPECT_GT(distinct.size(), 990u);
}

TEST_F(VectorTest, LocksCountAndOnlyTemporariesAreRetired) {
  V_Lock(nullptr);  // ignored
  V_Unlock(nullptr);
  OwnedVector v("v", {1.0});
  V_Lock(&v.v);
  V_Lock(&v.v);
  EXPECT_EQ(v.v.LockCount, 2);
  V_Unlock(&v.v);
  V_Unlock(&v.v);
  V_Unlock(&v.v);  // a normal vector survives any count
  EXPECT_EQ(v.v.LockCount, -1);
  EXPECT_EQ(v.values(), (std::vector<double>{1.0}));

  // A heap temporary goes at its last unlock (AddressSanitizer reports it otherwise).
  auto* t = static_cast<Vector*>(LAAllocZeroed(1, sizeof(Vector)));
  V_Constr(t, "t", 3, LATemporary, true);
  V_Lock(t);
  V_Lock(t);
  V_Unlock(t);
  EXPECT_EQ(t->LockCount, 1);
  V_Unlock(t);
}

}  // namespace
}  // namespace linalg_test
