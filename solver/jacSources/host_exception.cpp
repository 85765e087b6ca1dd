// Throwing QUAVException into the host: the exported pending-error check, and the refusal of a call
// made from inside another.
#include "host_exception.h"

#include <cstdio>

#include "host_call.h"
#include "linalg/errhandl.h"

namespace quav_bridge {
namespace {

const char* const ExceptionClass = "vel/zelk/quav/util/QUAVException";

}  // namespace

void throwQuavException(JNIEnv* env, const char* text) noexcept {
  if (env == nullptr || env->ExceptionCheck()) return;
  jclass type = env->FindClass(ExceptionClass);
  if (type == nullptr) return;  // FindClass left its own error pending
  env->ThrowNew(type, text);
  env->DeleteLocalRef(type);
}

void refuseReentry(JNIEnv* env, const char* call, const char* outerCall) noexcept {
  char text[200];
  std::snprintf(text, sizeof text,
                "%s cannot be called while this thread is inside %s: a call back into the solver library is refused.",
                call, outerCall);
  throwQuavException(env, text);
}

}  // namespace quav_bridge

int checkAndHandleError(JNIEnv* env) {
  int code = LAResult();
  if (code == LANoError) return 0;
  ClearLAResult();
  quav_bridge::throwQuavException(env, LAExceptionText(code));
  return code;
}
