// The residual observer during a steady-state solve for the host: an exception that the observer's
// Java code leaves pending stops the solve at that test.
#pragma once

#include <jni.h>

#include "linalg/rtc.h"

namespace quav_bridge {

// While it lives, the observer installed with SetRTCAuxProc (if any) is called through a watch
// that, when the observer returns with a host exception pending, raises the layer's request to stop
// (LABreak): the solver makes no further update or test, the solve fails, and the host receives the
// observer's exception, nothing being thrown over it. The host's observer is put back at the end,
// unless the observer itself installed another meanwhile. Lives under the library's lock, on the
// thread of the call whose environment it is given; without an observer it does nothing.
class ObserverWatch {
 public:
  explicit ObserverWatch(JNIEnv* env);
  ~ObserverWatch();
  ObserverWatch(const ObserverWatch&) = delete;
  ObserverWatch& operator=(const ObserverWatch&) = delete;

 private:
  bool watching_ = false;
};

}  // namespace quav_bridge
