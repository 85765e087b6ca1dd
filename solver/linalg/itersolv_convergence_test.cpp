// Every single-level solver on small systems whose solutions are known, in every storage, with and
// without each preconditioner: the solution, a bound on the iteration count and the method number it
// reports; then a zero right-hand side, an error pending at the start, dimensions that do not agree,
// and running out of memory at any point of a solve.
#include <string>

#include "precond.h"
#include "solver_test_support.h"

namespace linalg_test {
namespace {

using SolverConvergence = SolverFixture;

struct Method {
  const char* name;
  IterProcType proc;
  int id;
  bool nonSymmetric;  // meant for non-symmetric systems too
  bool preconditioned;
  int bound;  // iterations allowed on the 5 x 5 systems
  int boundPreconditioned;
};

// Bounds: the Krylov methods end within n = 5 iterations in exact arithmetic (finite termination),
// and these well-conditioned systems lose nothing to rounding. The splitting methods contract the
// error at least by the largest row sum of |D^-1·(L+U)| a sweep, 3/4 (symmetric) or 5/7 (the other
// system): 1e-8 within about 75 sweeps once the norms' ratio is allowed for; 100 allowed. Chebyshev:
// eigenvalues of A (and of Diag(A)^-1·A, a multiple) lie in [1, 7] by Gershgorin, so the residual
// falls below 2·sqrt(7)·0.451^k, 1e-8 at k = 26; 40 allowed. With a preconditioner GMRES tests only
// at the end of a cycle, so it counts one whole cycle (GMRESSteps = 10).
const Method Methods[] = {
    {"JacobiIter", JacobiIter, JacobiIterId, true, false, 100, 100},
    {"SORForwIter", SORForwIter, SORForwIterId, true, false, 100, 100},
    {"SORBackwIter", SORBackwIter, SORBackwIterId, true, false, 100, 100},
    {"SSORIter", SSORIter, SSORIterId, true, false, 100, 100},
    {"ChebyshevIter", ChebyshevIter, ChebyshevIterId, false, true, 40, 40},
    {"CGIter", CGIter, CGIterId, false, true, 5, 5},
    {"CGNIter", CGNIter, CGNIterId, true, true, 5, 5},
    {"GMRESIter", GMRESIter, GMRESIterId, true, true, 5, 10},
    {"BiCGIter", BiCGIter, BiCGIterId, true, true, 5, 5},
    {"QMRIter", QMRIter, QMRIterId, true, true, 5, 5},
    {"CGSIter", CGSIter, CGSIterId, true, true, 5, 5},
    {"BiCGSTABIter", BiCGSTABIter, BiCGSTABIterId, true, true, 5, 5},
};

struct Preconditioner {
  const char* name;
  PrecondProcType proc;
};
const Preconditioner Preconditioners[] = {
    {"none", nullptr}, {"Jacobi", JacobiPrecond}, {"SSOR", SSORPrecond}, {"ILU", ILUPrecond}};

struct System {
  const char* name;
  bool symmetric;  // stored as symmetric (upper triangle)
  int order;
  bool spd;
  std::vector<Triple> triples;
};

std::vector<System> Systems() {
  return {{"SPD, symmetric by rows", true, LAByRows, true, SpdUpper()},
          {"SPD, symmetric by columns", true, LAByColumns, true, SpdUpper()},
          {"SPD, both triangles by columns", false, LAByColumns, true, Mirrored(SpdUpper())},
          {"non-symmetric by rows", false, LAByRows, false, NonSymmetric()},
          {"non-symmetric by columns", false, LAByColumns, false, NonSymmetric()}};
}

const std::vector<double> Solution = {1, -2, 3, 0.5, -1};

TEST_F(SolverConvergence, EverySolverFindsTheKnownSolutionWithinItsBound) {
  for (const System& system : Systems()) {
    std::vector<double> b = DenseTimes(Dense(5, system.triples, system.symmetric), Solution);
    for (const Method& method : Methods) {
      if (!system.spd && !method.nonSymmetric) continue;
      for (const Preconditioner& precond : Preconditioners) {
        if (!method.preconditioned && precond.proc != nullptr) continue;
        std::string what = std::string(method.name) + " / " + precond.name + " / " + system.name;
        OwnedQMatrix a("A", 5, system.symmetric, system.order, system.triples);
        OwnedVector x("x", {0, 0, 0, 0, 0});
        OwnedVector rhs("b", b);
        RecordedTests().clear();
        SetRTCAuxProc(RecordTest);
        EXPECT_EQ(method.proc(&a.q, &x.v, &rhs.v, 200, precond.proc, 1.0), &x.v) << what;
        SetRTCAuxProc(nullptr);
        ASSERT_EQ(LAResult(), 0) << what << ": " << Described();
        EXPECT_LT(MaxDifference(x.values(), Solution), 1e-6) << what;
        EXPECT_LE(GetLastNoIter(), precond.proc ? method.boundPreconditioned : method.bound) << what;
        EXPECT_LT(GetLastAccuracy(), 1e-8) << what;
        ASSERT_FALSE(RecordedTests().empty()) << what;
        for (const TestRecord& t : RecordedTests()) EXPECT_EQ(t.method, method.id) << what;
        EXPECT_EQ(RecordedTests().back().iter, GetLastNoIter()) << what;
        EXPECT_EQ(rhs.values(), b) << what;  // b is only read
      }
    }
  }
}

TEST_F(SolverConvergence, AZeroRightHandSideWithAZeroStartStopsAtCountZero) {
  for (const Method& method : Methods) {
    OwnedQMatrix a("A", 5, true, LAByRows, SpdUpper());
    OwnedVector x("x", {0, 0, 0, 0, 0});
    OwnedVector b("b", {0, 0, 0, 0, 0});
    LastNoIter = 99;
    method.proc(&a.q, &x.v, &b.v, 10, nullptr, 1.0);
    EXPECT_EQ(LAResult(), 0) << method.name;
    EXPECT_EQ(GetLastNoIter(), 0) << method.name;
    EXPECT_EQ(x.values(), std::vector<double>(5, 0.0)) << method.name;
  }
}

TEST_F(SolverConvergence, APendingErrorOrDimensionsThatDisagreeLeaveXAsItStood) {
  const std::vector<double> start = {1, 2, 3, 4, 5};
  for (const Method& method : Methods) {
    OwnedQMatrix a("A", 5, true, LAByRows, SpdUpper());
    OwnedVector x("x", start);
    OwnedVector b("b", {1, 1, 1, 1, 1});
    RecordedTests().clear();
    SetRTCAuxProc(RecordTest);
    LABreak();
    method.proc(&a.q, &x.v, &b.v, 10, ILUPrecond, 1.0);
    EXPECT_EQ(LAResult(), LAUserBreak) << method.name;
    EXPECT_EQ(x.values(), start) << method.name;
    EXPECT_TRUE(RecordedTests().empty()) << method.name;
    SetRTCAuxProc(nullptr);
    ClearLAResult();

    OwnedVector shortB("b", {1, 1, 1, 1});
    method.proc(&a.q, &x.v, &shortB.v, 10, nullptr, 1.0);
    EXPECT_EQ(LAResult(), LADimensionMismatch) << method.name;
    EXPECT_EQ(x.values(), start) << method.name;
    ClearLAResult();
  }
}

TEST_F(SolverConvergence, RunningOutOfMemoryAnywhereLeavesTheErrorPendingAndNothingAllocated) {
  // Under the sanitizers a leaked work vector, temporary, factor or estimate fails the run.
  std::vector<double> b = DenseTimes(Dense(5, SpdUpper(), true), Solution);
  for (const Method& method : Methods) {
    for (PrecondProcType precond : {static_cast<PrecondProcType>(nullptr), ILUPrecond}) {
      if (!method.preconditioned && precond != nullptr) continue;
      auto run = [&](long failAt) {
        ClearLAResult();
        OwnedQMatrix a("A", 5, true, LAByRows, SpdUpper());
        OwnedVector x("x", {0, 0, 0, 0, 0});
        OwnedVector rhs("b", b);
        LAFailAllocationAt(failAt);
        method.proc(&a.q, &x.v, &rhs.v, 3, precond, 1.0);
        long requests = LAAllocationsRequested();
        LAFailAllocationAt(-1);
        return requests;
      };
      long requests = run(-1);
      ASSERT_EQ(LAResult(), 0) << method.name;
      ASSERT_GT(requests, 3) << method.name;
      for (long failAt = 0; failAt < requests; ++failAt) {
        run(failAt);
        EXPECT_EQ(LAResult(), LAOutOfMemory) << method.name << " " << (precond ? "ILU" : "none") << " at " << failAt;
      }
    }
  }
}

}  // namespace
}  // namespace linalg_test
