// The watch over the host's residual observer during a steady-state solve.
#include "observer_watch.h"

#include "linalg/errhandl.h"

namespace quav_bridge {
namespace {

// The observer being watched and the environment of the call it runs in; set only under the
// library's lock, for the solve under way.
RTCAuxProcType watchedObserver = nullptr;
JNIEnv* watchedEnv = nullptr;

void watchObserver(int iter, double rNorm, double bNorm, int method) {
  watchedObserver(iter, rNorm, bNorm, method);
  if (watchedEnv->ExceptionCheck()) LABreak();
}

}  // namespace

ObserverWatch::ObserverWatch(JNIEnv* env) {
  if (RTCAuxProc == nullptr) return;
  watchedObserver = RTCAuxProc;
  watchedEnv = env;
  SetRTCAuxProc(watchObserver);
  watching_ = true;
}

ObserverWatch::~ObserverWatch() {
  if (!watching_) return;
  if (RTCAuxProc == watchObserver) SetRTCAuxProc(watchedObserver);
  watchedObserver = nullptr;
  watchedEnv = nullptr;
}

}  // namespace quav_bridge
