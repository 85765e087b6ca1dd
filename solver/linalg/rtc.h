// Residual termination control shared by the iterative solvers: the accuracy asked for, the test
// each solver makes before every iteration, and what the last test found.
#pragma once

#include "lastypes.h"

// The number by which each solver identifies itself to the test and to the observer.
enum IterationMethod {
  JacobiIterId = 0,
  SORForwIterId = 1,
  SORBackwIterId = 2,
  SSORIterId = 3,
  ChebyshevIterId = 4,
  CGIterId = 5,
  CGNIterId = 6,
  GMRESIterId = 7,
  BiCGIterId = 8,
  QMRIterId = 9,
  CGSIterId = 10,
  BiCGSTABIterId = 11,
  MGIterId = 12,
  NestedMGIterId = 13,
  MGPCGIterId = 14,
  BPXPCGIterId = 15
};

// Observer called at every test with the iteration count, residual norm, right-hand-side norm and method.
typedef void (*RTCAuxProcType)(int iter, double rNorm, double bNorm, int method);

// Process-wide settings and results (one solve at a time).
QUAV_SOLVER_API double RTCEps;              // relative accuracy, initially 1e-8
// Observer, initially none. It holds exactly what the host set, nothing of the library's own. The
// library reads and writes it atomically (SetRTCAuxProc may be called from any thread, or from inside
// the observer, while a solve runs: the next test calls whatever it holds then).
QUAV_SOLVER_API RTCAuxProcType RTCAuxProc;
QUAV_SOLVER_API int LastNoIter;             // iteration count of the last test
QUAV_SOLVER_API double LastAcc;             // rNorm / bNorm of the last test (1.0 for a zero bNorm)

QUAV_SOLVER_API void SetRTCAccuracy(double eps);
QUAV_SOLVER_API void SetRTCAuxProc(RTCAuxProcType proc);
// True when the iteration is to stop: the residual passed, or an error is pending (then nothing is
// recorded). A zero right-hand side passes only with a residual that vanishes against 1.
QUAV_SOLVER_API bool RTCResult(int iter, double rNorm, double bNorm, int method);
QUAV_SOLVER_API int GetLastNoIter(void);
QUAV_SOLVER_API double GetLastAccuracy(void);

// ---------------------------------------------------------------------------------------------
// Inside the library only (not exported)

// A check that RTCResult runs right after every call of the observer made on the thread that set it,
// whichever observer RTCAuxProc held at that moment. A bridge that runs a host's solve watches through
// it what the observer left behind (an exception pending in the host): when the check returns true,
// RTCResult raises the request to stop (LABreak) and returns true, so the solver makes no further
// update or test. It never shows through RTCAuxProc.
struct RTCObserverCheck {
  bool (*stop)(void* context);  // none: nothing is checked
  void* context;
};

// Sets the calling thread's check and returns the one it replaces.
RTCObserverCheck SetRTCObserverCheck(RTCObserverCheck check);
