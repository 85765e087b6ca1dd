// The pending error: codes and their two texts, the description's layout, replacement, clearing,
// the user break and a procedure name that cannot be copied.
#include "errhandl.h"

#include "linalg_test_support.h"

namespace linalg_test {
namespace {

using ErrorState = LinalgTest;

struct CodeTexts {
  int code;
  const char* description;
  const char* exception;
};

TEST_F(ErrorState, EveryCodeHasItsDescriptionAndExceptionText) {
  // The texts of the layer's table of codes, word for word.
  const CodeTexts cases[] = {
      {1, "Not enough memory is available.", "Not enough memory is available"},
      {2, "L-value parameter is expected.", "L-value parameter is expected"},
      {3, "Objects have incompatible dimensions.", "Objects have incompatible dimensions"},
      {4, "Indices are out of range.", "Indices are out of range"},
      {5, "Some elements are stored in lower triangular part of a symmetric matrix.",
       "Some elements are stored in lower triangular part of a symmetric matrix"},
      {6, "Matrices can not be combined.", "Matrices cannot be combined"},
      {7, "Inverse multiplication can not be carried out.", "Inverse multiplication cannot be carried out"},
      {8, "Matrix elements are not sorted.", "Matrix elements are not sorted"},
      {9, "Zero elements in matrix diagonal are not allowed.", "Zero elements in matrix diagonal are not allowed"},
      {10, "Factorization produces zero pivot elements.", "Factorization produces zero pivot elements"},
      {11, "Matrix has structure which is not allowed for ILU factorization.",
       "Matrix has structure which is not allowed for ILU factorization"},
      {12, "Iterative solver fails.", "Iterative solver fails"},
      {13, "Termination by an user break.", "Unknown linear algebra error"},
  };
  for (const CodeTexts& c : cases) {
    LAError(c.code, "Q_SetLen", "jacobian", nullptr, nullptr);
    EXPECT_EQ(LAResult(), c.code);
    EXPECT_EQ(Described(), std::string("in Q_SetLen for jacobian:\n") + c.description + "\n") << c.code;
    EXPECT_STREQ(LAExceptionText(c.code), c.exception) << c.code;
  }
  // A code outside the table prints its heading only; the host hears of it as an unknown error.
  LAError(14, "Proc", nullptr, nullptr, nullptr);
  EXPECT_EQ(Described(), "in Proc:\n");
  EXPECT_STREQ(LAExceptionText(14), "Unknown linear algebra error");
  EXPECT_STREQ(LAExceptionText(0), "Unknown linear algebra error");
}

struct Heading {
  const char* proc;
  const char* objects[3];
  const char* expected;
};

TEST_F(ErrorState, TheHeadingNamesTheProcedureAndTheObjectsGiven) {
  const Heading cases[] = {
      {"Asgn_VV", {"p", "q", "r"}, "in Asgn_VV for p, q, r:\n"},
      {"Asgn_VV", {"p", nullptr, nullptr}, "in Asgn_VV for p:\n"},
      {"Asgn_VV", {nullptr, "", "r"}, "in Asgn_VV for r:\n"},  // absent and empty names are not kept
      {"Asgn_VV", {"", "", ""}, "in Asgn_VV:\n"},
      {nullptr, {"p", nullptr, nullptr}, "\n"},  // no procedure: no heading at all
  };
  for (const Heading& c : cases) {
    LAError(LADimensionMismatch, c.proc, c.objects[0], c.objects[1], c.objects[2]);
    EXPECT_EQ(Described(), std::string(c.expected) + "Objects have incompatible dimensions.\n") << c.expected;
  }
}

TEST_F(ErrorState, ALaterErrorReplacesCodeAndNames) {
  LAError(LAIndexOutOfRange, "V_SetCmp", "first", "second", nullptr);
  LAError(LANotLValue, "Q_SetLen", "third", nullptr, nullptr);
  EXPECT_EQ(LAResult(), LANotLValue);
  EXPECT_EQ(Described(), "in Q_SetLen for third:\nL-value parameter is expected.\n");
}

TEST_F(ErrorState, ClearingLeavesNothingToDescribe) {
  LAError(LAIndexOutOfRange, "V_SetCmp", "v", nullptr, nullptr);
  ClearLAResult();
  EXPECT_EQ(LAResult(), LANoError);
  EXPECT_EQ(Described(), "");
}

TEST_F(ErrorState, AUserBreakCarriesNoNames) {
  LAError(LAIndexOutOfRange, "V_SetCmp", "v", nullptr, nullptr);
  LABreak();
  EXPECT_EQ(LAResult(), LAUserBreak);
  EXPECT_EQ(Described(), "\nTermination by an user break.\n");
}

TEST_F(ErrorState, AProcedureNameThatCannotBeCopiedReadsUnknown) {
  LAFailAllocationAt(0);  // the copy of the procedure name
  LAError(LAOutOfMemory, "V_Constr", "v", "w", nullptr);
  EXPECT_EQ(LAResult(), LAOutOfMemory);
  EXPECT_EQ(Described(), "in (procedure unknown):\nNot enough memory is available.\n");
  // And the next error starts afresh.
  LAError(LAIndexOutOfRange, "V_GetCmp", "v", nullptr, nullptr);
  EXPECT_EQ(Raised(), "in V_GetCmp for v:");
}

}  // namespace
}  // namespace linalg_test
