// Helper library of the host tests: the native glue through which a host's residual observer runs
// Java code. It installs itself with quav_solver's SetRTCAuxProc and calls ResidualObserver.observed
// at every residual test, leaving whatever that throws pending, as such glue does.
#include <jni.h>

#include "linalg/rtc.h"

namespace {

JavaVM* virtualMachine = nullptr;
jclass observerClass = nullptr;
jmethodID observed = nullptr;

void observe(int iter, double rNorm, double bNorm, int method) {
  JNIEnv* env = nullptr;
  if (virtualMachine->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) return;
  env->CallStaticVoidMethod(observerClass, observed, iter, rNorm, bNorm, method);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  virtualMachine = vm;
  return JNI_VERSION_1_8;
}

JNIEXPORT void JNICALL Java_ResidualObserver_install(JNIEnv* env, jclass type) {
  if (observerClass == nullptr) {
    observed = env->GetStaticMethodID(type, "observed", "(IDDI)V");
    if (observed == nullptr) return;
    observerClass = static_cast<jclass>(env->NewGlobalRef(type));
  }
  SetRTCAuxProc(observe);
}

JNIEXPORT void JNICALL Java_ResidualObserver_remove(JNIEnv*, jclass) { SetRTCAuxProc(nullptr); }

}  // extern "C"
