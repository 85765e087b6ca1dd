// How a JNI entry point runs the plain C++ core and delivers what it returns: the value, or a
// QUAVException with the failure's text (or the pending linear-algebra error's). No C++ exception
// crosses into the virtual machine, no two host calls run in the library at once, and a call back
// into the library from a thread already inside it is refused. Shared by every bridge of the library.
#pragma once

#include <jni.h>

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "bridge_status.h"
#include "host_exception.h"
#include "linalg/errhandl.h"

namespace quav_bridge {

// The library's state is process-wide: the pending linear-algebra error, the residual control, the
// integrator's common data and message text, the current problem and the handle registry. A host
// (a JVM) calls from many threads, so every entry point holds this one lock while the core runs;
// calls from several threads are thus serialised.
//
// A thread inside the library can come back into it: the residual observer a native part of the
// host installs (SetRTCAuxProc) runs during a steady-state solve and may call Java code, which may
// call any entry point. Such a call must not wait for the lock its own thread holds, so the lock
// records its holder by the thread's JNI environment (the virtual machine gives each thread its own
// and passes a thread the same one at every call). A thread finds its own environment there only
// while it is itself inside (the holder clears it before unlocking, and a thread always reads its
// own last store), so a relaxed read suffices. Constant-initialised: no guard on the way in.
struct LibraryLock {
  std::mutex mutex;
  std::atomic<JNIEnv*> holder{nullptr};
  const char* call = nullptr;  // the holder's entry point, read only by the holder's thread
};

inline LibraryLock libraryLock;

// One host call's stay in the library: the lock taken and the holder recorded, or nothing at all
// when the calling thread is already inside (admitted() false; outerCall() names the call it is in).
class LibraryEntry {
 public:
  LibraryEntry(JNIEnv* env, const char* call) {
    if (libraryLock.holder.load(std::memory_order_relaxed) == env) return;
    libraryLock.mutex.lock();
    libraryLock.holder.store(env, std::memory_order_relaxed);
    libraryLock.call = call;
    admitted_ = true;
  }
  ~LibraryEntry() { leave(); }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;

  bool admitted() const { return admitted_; }
  const char* outerCall() const { return libraryLock.call; }

  void leave() {
    if (!admitted_) return;
    libraryLock.holder.store(nullptr, std::memory_order_relaxed);
    libraryLock.mutex.unlock();
    admitted_ = false;
  }

 private:
  bool admitted_ = false;
};

// Throws the QUAVException that refuses a call made from inside another on the same thread.
void refuseReentry(JNIEnv* env, const char* call, const char* outerCall) noexcept;

// What a call leaves for the host, settled under the lock and delivered after it is released, since
// throwing runs Java code (the class's loader, the exception's constructor) that may call the
// library in turn: nothing, or the text of a QUAVException.
class HostOutcome {
 public:
  // A linear-algebra error left pending comes first and is cleared here, as checkAndHandleError
  // does; then a failure of the bridge's own.
  void settle(BridgeStatus&& status) noexcept {
    const int code = LAResult();
    if (code != LANoError) {
      ClearLAResult();
      return fail(LAExceptionText(code));
    }
    if (!status.failed()) return;
    if (status.linearAlgebraErrorPending()) return fail("Internal error in the solver library.");
    status_ = std::move(status);
    failed_ = true;
  }

  // A C++ exception that reached the entry point.
  void settleFailure(bool outOfMemory) noexcept {
    ClearLAResult();
    fail(outOfMemory ? LAExceptionText(LAOutOfMemory) : "Internal error in the solver library.");
  }

  // Throws the failure, if any (never over a host exception already pending, such as one the
  // residual observer raised). True when the host is to see the call's value.
  bool deliver(JNIEnv* env) const noexcept {
    if (failed_) {
      throwQuavException(env, text_ != nullptr ? text_ : status_.text().c_str());
      return false;
    }
    return !env->ExceptionCheck();
  }

 private:
  void fail(const char* text) noexcept {
    text_ = text;
    failed_ = true;
  }

  bool failed_ = false;
  const char* text_ = nullptr;  // a fixed text, or the status's own
  BridgeStatus status_;
};

// Runs the core under the lock; the outcome is settled before the lock is released.
template <class Call>
void runLocked(LibraryEntry& entry, HostOutcome& outcome, Call call) noexcept {
  try {
    call();
  } catch (const std::bad_alloc&) {
    outcome.settleFailure(true);
  } catch (...) {
    outcome.settleFailure(false);
  }
  entry.leave();
}

// Runs a call that returns a BridgeStatus.
template <class Call>
void hostCall(JNIEnv* env, const char* name, Call call) noexcept {
  LibraryEntry entry(env, name);
  if (!entry.admitted()) return refuseReentry(env, name, entry.outerCall());
  HostOutcome outcome;
  runLocked(entry, outcome, [&] { outcome.settle(call()); });
  outcome.deliver(env);
}

// Runs a call that returns a BridgeResult: the value the host receives, or `failed` after an
// exception.
template <class T, class Call>
T hostValue(JNIEnv* env, const char* name, T failed, Call call) noexcept {
  LibraryEntry entry(env, name);
  if (!entry.admitted()) {
    refuseReentry(env, name, entry.outerCall());
    return failed;
  }
  HostOutcome outcome;
  T value = failed;
  runLocked(entry, outcome, [&] {
    auto result = call();
    value = static_cast<T>(result.value);
    outcome.settle(std::move(result.status));
  });
  return outcome.deliver(env) ? value : failed;
}

}  // namespace quav_bridge
