// The watch over the host's residual observer during a steady-state solve.
#include "observer_watch.h"

namespace quav_bridge {
namespace {

bool hostExceptionPending(void* env) { return static_cast<JNIEnv*>(env)->ExceptionCheck() == JNI_TRUE; }

}  // namespace

ObserverWatch::ObserverWatch(JNIEnv* env) : replaced_(SetRTCObserverCheck({hostExceptionPending, env})) {}

ObserverWatch::~ObserverWatch() { SetRTCObserverCheck(replaced_); }

}  // namespace quav_bridge
