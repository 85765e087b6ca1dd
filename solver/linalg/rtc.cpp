// Residual termination control: the relative residual test and the record of the last test.
#include "rtc.h"

#include "errhandl.h"

double RTCEps = 1e-8;
RTCAuxProcType RTCAuxProc = nullptr;
int LastNoIter = 0;
double LastAcc = 0.0;

void SetRTCAccuracy(double eps) { RTCEps = eps; }

void SetRTCAuxProc(RTCAuxProcType proc) { RTCAuxProc = proc; }

bool RTCResult(int iter, double rNorm, double bNorm, int method) {
  if (LAResult() != LANoError) return true;
  bool zeroB = std::fabs(bNorm) < 10.0 * LATiny;
  bool result = rNorm < RTCEps * bNorm || (zeroB && std::fabs((rNorm + 1.0) - 1.0) < 10.0 * LAEpsilon);
  LastNoIter = iter;
  LastAcc = zeroB ? 1.0 : rNorm / bNorm;
  if (RTCAuxProc != nullptr) RTCAuxProc(iter, rNorm, bNorm, method);
  return result;
}

int GetLastNoIter(void) { return LastNoIter; }

double GetLastAccuracy(void) { return LastAcc; }
