// The residual observer during a steady-state solve for the host: an exception that the observer's
// Java code leaves pending stops the solve at that test.
#pragma once

#include <jni.h>

#include "linalg/rtc.h"

namespace quav_bridge {

// While it lives, every call of the residual observer that the solve on this thread makes is
// followed by a look at the host: when the observer returned with a host exception pending, the
// layer's request to stop is raised (LABreak), the solver makes no further update or test, the
// solve fails, and the host receives the observer's exception, nothing being thrown over it. The
// observer is whatever RTCAuxProc holds at each test (set before the solve, from inside the
// observer, or by another thread meanwhile), called as it is: the watch stands beside it and never
// takes its place in RTCAuxProc. Lives on the thread of the call whose environment it is given.
class ObserverWatch {
 public:
  explicit ObserverWatch(JNIEnv* env);
  ~ObserverWatch();
  ObserverWatch(const ObserverWatch&) = delete;
  ObserverWatch& operator=(const ObserverWatch&) = delete;

 private:
  RTCObserverCheck replaced_;
};

}  // namespace quav_bridge
