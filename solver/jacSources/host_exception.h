// Errors reaching the Java host: every failure of the bridges becomes a
// vel.zelk.quav.util.QUAVException with the failure's text.
#pragma once

#include <jni.h>

#include "solver_export.h"

// Turns a pending linear-algebra error into a QUAVException with its text and clears it; returns
// 0 when none was pending, non-zero after a throw (callers stop there). With a host exception
// already pending (or no environment) the error is cleared and nothing more is thrown.
QUAV_SOLVER_API int checkAndHandleError(JNIEnv* env);

namespace quav_bridge {

// Throws a QUAVException with the text, looking the class up at every throw. Never throws over a
// host exception already pending: the host sees the first failure.
void throwQuavException(JNIEnv* env, const char* text) noexcept;

}  // namespace quav_bridge
