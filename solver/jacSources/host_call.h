// How a JNI entry point runs the plain C++ core and delivers what it returns: the value, or a
// QUAVException with the failure's text (or the pending linear-algebra error's). No C++ exception
// crosses into the virtual machine, and no two host calls run in the library at once. Shared by every
// bridge of the library.
#pragma once

#include <jni.h>

#include <mutex>
#include <new>

#include "bridge_status.h"
#include "host_exception.h"
#include "linalg/errhandl.h"

namespace quav_bridge {

// A linear-algebra error left pending reaches the host through the shared pending-error check,
// which also ends every successful call; a failure of the bridge's own throws its text. True when
// the host is to see the call's value.
inline bool deliver(JNIEnv* env, const BridgeStatus& status) {
  if (checkAndHandleError(env) != 0) return false;
  if (status.failed()) {
    throwQuavException(env, status.linearAlgebraErrorPending() ? "Internal error in the solver library."
                                                               : status.text().c_str());
    return false;
  }
  return !env->ExceptionCheck();
}

// The library's state is process-wide: the pending linear-algebra error, the residual control, the
// integrator's common data and message text, the current problem and the handle registry. A host
// (a JVM) calls from many threads, so every entry point holds this one lock for the whole call,
// delivery included; calls from several threads are thus serialised. A call never re-enters the
// library (f and jac of the dynamic solve read the problem directly), so the lock is not recursive.
inline std::mutex& hostCallLock() {
  static std::mutex lock;
  return lock;
}

// A C++ exception that reached the entry point becomes a QUAVException.
inline void deliverFailure(JNIEnv* env, bool outOfMemory) noexcept {
  ClearLAResult();
  throwQuavException(env, outOfMemory ? LAExceptionText(LAOutOfMemory) : "Internal error in the solver library.");
}

// Runs a call that returns a BridgeStatus.
template <class Call>
void hostCall(JNIEnv* env, Call call) noexcept {
  const std::lock_guard<std::mutex> serialised(hostCallLock());
  try {
    deliver(env, call());
  } catch (const std::bad_alloc&) {
    deliverFailure(env, true);
  } catch (...) {
    deliverFailure(env, false);
  }
}

// Runs a call that returns a BridgeResult: the value the host receives, or `failed` after an
// exception.
template <class T, class Call>
T hostValue(JNIEnv* env, T failed, Call call) noexcept {
  const std::lock_guard<std::mutex> serialised(hostCallLock());
  try {
    auto result = call();
    return deliver(env, result.status) ? static_cast<T>(result.value) : failed;
  } catch (const std::bad_alloc&) {
    deliverFailure(env, true);
  } catch (...) {
    deliverFailure(env, false);
  }
  return failed;
}

}  // namespace quav_bridge
