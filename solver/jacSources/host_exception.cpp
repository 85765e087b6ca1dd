// Throwing QUAVException into the host, and the pending-error check every bridge shares.
#include "host_exception.h"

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

}  // namespace quav_bridge

int checkAndHandleError(JNIEnv* env) {
  int code = LAResult();
  if (code == LANoError) return 0;
  ClearLAResult();
  quav_bridge::throwQuavException(env, LAExceptionText(code));
  return code;
}
