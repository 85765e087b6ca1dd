// Vector operators: assignments (copying, stealing a result, scaling a view), sums, scaled views,
// products and norms, their errors, the neutral results while an error is pending, and temporaries
// consumed by their consumer.
#include "operats.h"

#include "linalg_test_support.h"

namespace linalg_test {
namespace {

using VectorOperators = LinalgTest;

// Asgn_VV copies from a plain vector, takes over the components of a result that is about to be
// freed, and applies a view's factor. Each step's expected values come from the previous step.
TEST_F(VectorOperators, AssignmentCopiesStealsOrScales) {
  OwnedVector a("a", {1, 2, 3});
  OwnedVector b("b", {10, 20, 30});
  OwnedVector v("v", {0, 0, 0});

  Asgn_VV(&v.v, &a.v);
  EXPECT_EQ(v.values(), (std::vector<double>{1, 2, 3}));
  // The copy gets its own array: v's components are not a's.
  EXPECT_NE(v.v.Cmp, a.v.Cmp);

  // A result about to be freed hands over its components; v's old ones go with the temporary.
  double* before = v.v.Cmp;
  // Asgn_VV returns its target.
  EXPECT_EQ(Asgn_VV(&v.v, Add_VV(&a.v, &b.v)), &v.v);
  EXPECT_EQ(v.values(), (std::vector<double>{11, 22, 33}));
  // v now holds the sum's array, not its own old one.
  EXPECT_NE(v.v.Cmp, before);
  // v reads as its plain components, with factor 1.
  EXPECT_EQ(v.v.Multiplier, 1.0);

  Asgn_VV(&v.v, Mul_SV(-2.0, &a.v));
  EXPECT_EQ(v.values(), (std::vector<double>{-2, -4, -6}));
  // Only v changes. The scaled view of a leaves a's entries alone.
  EXPECT_EQ(a.values(), (std::vector<double>{1, 2, 3}));

  // A scaled result (the view took the result's components over) keeps its factor.
  Asgn_VV(&v.v, Mul_SV(3.0, Add_VV(&a.v, &b.v)));
  // 3·(1+10, 2+20, 3+30) = 33, 66, 99.
  EXPECT_EQ(v.values(), (std::vector<double>{33, 66, 99}));

  // A view of v itself.
  Asgn_VV(&v.v, Mul_SV(0.5, &v.v));
  // The view reads v's current entries before they are replaced: 0.5·(33, 66, 99) = 16.5, 33,
  // 49.5.
  EXPECT_EQ(v.values(), (std::vector<double>{16.5, 33, 49.5}));
  EXPECT_EQ(LAResult(), 0);
}

// Held keeps a result alive across calls, so Asgn_VV must copy it instead of taking its
// components.
TEST_F(VectorOperators, AResultThatSomeoneStillHoldsIsCopiedNotEmptied) {
  OwnedVector a("a", {1, 2});
  OwnedVector b("b", {3, 4});
  OwnedVector v("v", {0, 0});
  Held sum(Add_VV(&a.v, &b.v));
  Asgn_VV(&v.v, sum.v);
  EXPECT_EQ(v.values(), (std::vector<double>{4, 6}));
  EXPECT_EQ(Components(sum.v), (std::vector<double>{4, 6}));
  Held scaled(Mul_SV(2.0, sum.v));  // shares, but the held sum keeps its components
  Asgn_VV(&v.v, scaled.v);
  // 2·(4, 6) = 8, 12, read through the view of the held sum.
  EXPECT_EQ(v.values(), (std::vector<double>{8, 12}));
  EXPECT_EQ(Components(sum.v), (std::vector<double>{4, 6}));
}

// In-place operators combine a view's factor with the target's entries.
TEST_F(VectorOperators, InPlaceSumsAndScaling) {
  OwnedVector a("a", {1, 2});
  OwnedVector v("v", {10, 10});
  // 10+1 and 10+2.
  AddAsgn_VV(&v.v, &a.v);
  EXPECT_EQ(v.values(), (std::vector<double>{11, 12}));
  // 11−2·1 = 9 and 12−2·2 = 8.
  SubAsgn_VV(&v.v, Mul_SV(2.0, &a.v));
  EXPECT_EQ(v.values(), (std::vector<double>{9, 8}));
  // 9−1 = 8 and 8−2 = 6.
  AddAsgn_VV(&v.v, Mul_SV(-1.0, &a.v));
  EXPECT_EQ(v.values(), (std::vector<double>{8, 6}));
  // MulAsgn_VS returns its target. The components are halved to 4 and 3, and the multiplier stays
  // 1, as the next check shows.
  EXPECT_EQ(MulAsgn_VS(&v.v, 0.5), &v.v);
  EXPECT_EQ(v.values(), (std::vector<double>{4, 3}));
  EXPECT_EQ(v.v.Multiplier, 1.0);
}

// Each result is a new temporary whose name spells out the formula, with factors printed as
// %12.5e.
TEST_F(VectorOperators, SumsDifferencesAndTheirNames) {
  OwnedVector a("a", {1, 2});
  OwnedVector b("b", {4, 8});
  struct Case {
    Vector* (*make)(Vector*, Vector*);
    std::vector<double> expected;  // by hand
    const char* name;
  };
  // By hand: 2·(1, 2) − 0.5·(4, 8) = (0, 0), and −1·(1, 2) − 0.25·(4, 8) = (−2, −4).
  const Case cases[] = {
      {[](Vector* p, Vector* q) { return Add_VV(p, q); }, {5, 10}, "a + b"},
      {[](Vector* p, Vector* q) { return Sub_VV(p, q); }, {-3, -6}, "a - b"},
      {[](Vector* p, Vector* q) { return Add_VV(Mul_SV(2, p), Mul_SV(-0.5, q)); }, {0, 0},
       " 2.00000e+00 * (a) + -5.00000e-01 * (b)"},
      {[](Vector* p, Vector* q) { return Sub_VV(Mul_SV(-1, p), Mul_SV(0.25, q)); }, {-2, -4},
       "-1.00000e+00 * (a) -  2.50000e-01 * (b)"},
  };
  for (const Case& c : cases) {
    Held r(c.make(&a.v, &b.v));
    ASSERT_EQ(LAResult(), 0);
    EXPECT_EQ(Components(r.v), c.expected) << c.name;
    EXPECT_STREQ(r.v->Name, c.name);
    // Even sums of scaled views come out as owning temporaries with factor 1, so the factors end
    // up in the components.
    EXPECT_EQ(r.v->InstanceKind, LATemporary);
    EXPECT_TRUE(r.v->OwnsData);
    EXPECT_EQ(r.v->Multiplier, 1.0);
  }
}

TEST_F(VectorOperators, ProductsAndNormsApplyTheMultipliers) {
  OwnedVector a("a", {3, -4});
  OwnedVector b("b", {2, 1});
  // 3·2 + (−4)·1 = 2.
  EXPECT_EQ(Mul_VV(&a.v, &b.v), 2.0);               // 6 - 4
  // −2 times the plain product 2.
  EXPECT_EQ(Mul_VV(Mul_SV(-2, &a.v), &b.v), -4.0);  // scaled view
  EXPECT_EQ(l1Norm_V(&a.v), 7.0);
  EXPECT_EQ(l1Norm_V(Mul_SV(-2, &a.v)), 14.0);  // twice, not negative
  // sqrt(9+16) = 5.
  EXPECT_EQ(l2Norm_V(&a.v), 5.0);
  EXPECT_EQ(l2Norm_V(Mul_SV(-2, &a.v)), 10.0);
  // The largest magnitude, |−4|.
  EXPECT_EQ(MaxNorm_V(&a.v), 4.0);
  // 0.5·4: the sign of the factor drops out.
  EXPECT_EQ(MaxNorm_V(Mul_SV(-0.5, &a.v)), 2.0);
  OwnedVector empty("e", {});
  // The norms of a vector with no components are 0.
  EXPECT_EQ(l2Norm_V(&empty.v), 0.0);
  EXPECT_EQ(MaxNorm_V(&empty.v), 0.0);
  EXPECT_EQ(LAResult(), 0);
}

// Each case raises one error, checked by its code and by the text Raised() reports.
TEST_F(VectorOperators, ErrorsOfTheOperators) {
  OwnedVector a("a", {1, 2});
  OwnedVector b("b", {1, 2, 3});
  OwnedVector v("v", {0, 0});
  struct Case {
    const char* what;
    void (*call)(Vector* a, Vector* b, Vector* v);
    int code;
    const char* raised;
  };
  const Case cases[] = {
      {"into a view", [](Vector* a, Vector*, Vector* v) { Asgn_VV(Mul_SV(1, v), a); }, 2, "in Asgn_VV for  1.00000e+00 * (v), a:"},
      {"into a temporary", [](Vector* a, Vector*, Vector* v) { Asgn_VV(Add_VV(v, a), a); }, 2, "in Asgn_VV for v + a, a:"},
      {"dimensions", [](Vector*, Vector* b, Vector* v) { Asgn_VV(v, b); }, 3, "in Asgn_VV for v, b:"},
      // Both faults: the second error replaces the first, and names read while one is pending are empty.
      {"both", [](Vector*, Vector* b, Vector* v) { AddAsgn_VV(Mul_SV(2, v), b); }, 3, "in AddAsgn_VV:"},
      {"sub dimensions", [](Vector*, Vector* b, Vector* v) { SubAsgn_VV(v, b); }, 3, "in SubAsgn_VV for v, b:"},
      {"scale a view", [](Vector* a, Vector*, Vector*) { MulAsgn_VS(Mul_SV(2, a), 3); }, 2, "in MulAsgn_VS for  2.00000e+00 * (a):"},
      {"add", [](Vector* a, Vector* b, Vector*) { V_Unlock(Add_VV(a, b)); }, 3, "in Add_VV for a, b:"},
      {"sub", [](Vector* a, Vector* b, Vector*) { V_Unlock(Sub_VV(b, a)); }, 3, "in Sub_VV for b, a:"},
  };
  for (const Case& c : cases) {
    // Without clearing, a pending error from the previous case would make this call neutral and
    // record nothing.
    ClearLAResult();
    c.call(&a.v, &b.v, &v.v);
    EXPECT_EQ(LAResult(), c.code) << c.what;
    EXPECT_EQ(Raised(), c.raised) << c.what;
  }
  ClearLAResult();
  // A product of mismatched vectors gives 1.0 and records the error.
  EXPECT_EQ(Mul_VV(&a.v, &b.v), 1.0);
  EXPECT_EQ(LAResult(), LADimensionMismatch);
  EXPECT_EQ(Raised(), "in Mul_VV for a, b:");
  ClearLAResult();
  // No failed call changed v or a.
  EXPECT_EQ(v.values(), (std::vector<double>{0, 0}));
  EXPECT_EQ(a.values(), (std::vector<double>{1, 2}));
}

// Operators called while an error is pending return nullptr or 1.0 and record nothing more.
TEST_F(VectorOperators, WhileAnErrorIsPendingOperatorsAreNeutralAndStillConsumeTemporaries) {
  OwnedVector a("a", {1, 2});
  OwnedVector v("v", {5, 5});
  Vector* sum = Add_VV(&a.v, &a.v);  // made before the error: its consumer must still free it
  // Sets the pending error that every later call meets.
  LAError(LAOutOfMemory, "elsewhere", nullptr, nullptr, nullptr);
  // Even while an error is pending, Asgn_VV is the consumer of sum.
  EXPECT_EQ(Asgn_VV(&v.v, sum), nullptr);
  EXPECT_EQ(Add_VV(&a.v, &a.v), nullptr);
  EXPECT_EQ(Mul_SV(2, &a.v), nullptr);
  EXPECT_EQ(AddAsgn_VV(&v.v, &a.v), nullptr);
  EXPECT_EQ(MulAsgn_VS(&v.v, 2), nullptr);
  // Products and norms give 1.0 while the error is pending.
  EXPECT_EQ(Mul_VV(&a.v, &a.v), 1.0);
  EXPECT_EQ(l1Norm_V(&a.v), 1.0);
  EXPECT_EQ(l2Norm_V(&a.v), 1.0);
  EXPECT_EQ(MaxNorm_V(&a.v), 1.0);
  // The first error's text remains, so no later call replaced it.
  EXPECT_EQ(Raised(), "in elsewhere:");
  EXPECT_EQ(v.values(), (std::vector<double>{5, 5}));
}

// Fails each allocation of a nested formula in turn and checks that the target stays as it was.
TEST_F(VectorOperators, NoMemoryAnywhereInAFormulaLeavesTheTargetAndLeaksNothing) {
  OwnedVector a("a", {1, 2, 3});
  OwnedVector b("b", {4, 5, 6});
  OwnedVector v("v", {7, 8, 9});
  auto formula = [&] { Asgn_VV(&v.v, Sub_VV(Mul_SV(2, Add_VV(&a.v, &b.v)), &b.v)); };
  // With −1 the formula runs through, and the allocations it requests are counted.
  LAFailAllocationAt(-1);
  formula();
  ASSERT_EQ(LAResult(), 0);
  EXPECT_EQ(v.values(), (std::vector<double>{6, 9, 12}));  // 2(a+b) - b = 2a + b
  // The number of allocations one evaluation of the formula requests.
  long requests = LAAllocationsRequested();
  ASSERT_GT(requests, 4);
  // One run for each allocation, failing exactly that request.
  for (long failAt = 0; failAt < requests; ++failAt) {
    ClearLAResult();
    // Resets v so that any partial write from the previous run would show.
    V_SetAllCmp(&v.v, 7.0);
    LAFailAllocationAt(failAt);
    formula();
    EXPECT_EQ(LAResult(), LAOutOfMemory) << failAt;
    // Whichever request fails, v keeps 7, 7, 7.
    EXPECT_EQ(v.values(), (std::vector<double>{7, 7, 7})) << failAt;
  }
}

}  // namespace
}  // namespace linalg_test
