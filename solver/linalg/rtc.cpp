// Residual termination control: the relative residual test and the record of the last test.
#include "rtc.h"

#include "errhandl.h"

double RTCEps = 1e-8;
RTCAuxProcType RTCAuxProc = nullptr;
int LastNoIter = 0;
double LastAcc = 0.0;

namespace {

// Per thread, so that a bridge's check never runs for a test made on another thread (a host that
// calls the exported solvers itself). Constant-initialised: no guard on the way in.
thread_local RTCObserverCheck observerCheck{nullptr, nullptr};

}  // namespace

void SetRTCAccuracy(double eps) { RTCEps = eps; }

// The exported variable keeps the plain type a C host declares, so the library's own accesses are
// made atomic with the compiler's builtins: release here, acquire in RTCResult, so that what a host
// prepared before installing an observer is seen by the thread that calls it.
void SetRTCAuxProc(RTCAuxProcType proc) { __atomic_store_n(&RTCAuxProc, proc, __ATOMIC_RELEASE); }

RTCObserverCheck SetRTCObserverCheck(RTCObserverCheck check) {
  const RTCObserverCheck replaced = observerCheck;
  observerCheck = check;
  return replaced;
}

bool RTCResult(int iter, double rNorm, double bNorm, int method) {
  if (LAResult() != LANoError) return true;
  bool zeroB = std::fabs(bNorm) < 10.0 * LATiny;
  bool result = rNorm < RTCEps * bNorm || (zeroB && std::fabs((rNorm + 1.0) - 1.0) < 10.0 * LAEpsilon);
  LastNoIter = iter;
  LastAcc = zeroB ? 1.0 : rNorm / bNorm;
  const RTCAuxProcType observer = __atomic_load_n(&RTCAuxProc, __ATOMIC_ACQUIRE);
  if (observer != nullptr) {
    observer(iter, rNorm, bNorm, method);
    const RTCObserverCheck check = observerCheck;
    if (check.stop != nullptr && check.stop(check.context)) {
      LABreak();
      return true;
    }
  }
  return result;
}

int GetLastNoIter(void) { return LastNoIter; }

double GetLastAccuracy(void) { return LastAcc; }
