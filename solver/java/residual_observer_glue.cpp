// Helper library of the host tests: the native glue through which a host's residual observer runs
// Java code. It installs itself with quav_solver's SetRTCAuxProc and calls ResidualObserver.observed
// at every residual test, leaving whatever that throws pending, as such glue does. Like a host's C
// part, it also chains observers the usual way (save what RTCAuxProc holds, install its own, which
// calls the saved one; restore the saved one later), and reads RTCAuxProc as a host reads it.
#include <jni.h>

#include <atomic>

#include "linalg/rtc.h"

namespace {

JavaVM* virtualMachine = nullptr;
jclass observerClass = nullptr;
jmethodID observed = nullptr;

// What RTCAuxProc held when the chain was installed; written before SetRTCAuxProc installs the
// chain, which publishes it to the thread that calls the chain.
RTCAuxProcType chainedTo = nullptr;
// How often the library called the glue's observer and the chain.
std::atomic<long> observeCalls{0};
std::atomic<long> chainCalls{0};

// Java is never called over a pending exception (one that an earlier call into Java left, say an
// observer before this one in a chain): the glue makes no JNI call but the check over it and leaves it
// for the library, which stops the solve.
void observe(int iter, double rNorm, double bNorm, int method) {
  observeCalls.fetch_add(1);
  JNIEnv* env = nullptr;
  if (virtualMachine->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) return;
  if (env->ExceptionCheck()) return;
  env->CallStaticVoidMethod(observerClass, observed, iter, rNorm, bNorm, method);
}

// RTCAuxProc read as the library reads it, since other threads may set it meanwhile.
RTCAuxProcType currentObserver() { return __atomic_load_n(&RTCAuxProc, __ATOMIC_ACQUIRE); }

void chain(int iter, double rNorm, double bNorm, int method) {
  chainCalls.fetch_add(1);
  if (chainedTo != nullptr) chainedTo(iter, rNorm, bNorm, method);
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
    if (observed == nullptr || env->ExceptionCheck()) return;
    observerClass = static_cast<jclass>(env->NewGlobalRef(type));
    if (observerClass == nullptr) return;
  }
  SetRTCAuxProc(observe);
}

JNIEXPORT void JNICALL Java_ResidualObserver_remove(JNIEnv*, jclass) { SetRTCAuxProc(nullptr); }

JNIEXPORT void JNICALL Java_ResidualObserver_chain(JNIEnv*, jclass) {
  chainedTo = currentObserver();
  SetRTCAuxProc(chain);
}

JNIEXPORT void JNICALL Java_ResidualObserver_unchain(JNIEnv*, jclass) { SetRTCAuxProc(chainedTo); }

JNIEXPORT jlong JNICALL Java_ResidualObserver_observeCalls(JNIEnv*, jclass) { return observeCalls.load(); }

JNIEXPORT jlong JNICALL Java_ResidualObserver_chainCalls(JNIEnv*, jclass) { return chainCalls.load(); }

// What RTCAuxProc holds, by name: "observe", "chain", "none", or "something else".
JNIEXPORT jstring JNICALL Java_ResidualObserver_current(JNIEnv* env, jclass) {
  const RTCAuxProcType current = currentObserver();
  const char* name = current == observe ? "observe" : current == chain ? "chain" : current == nullptr ? "none" : "something else";
  return env->NewStringUTF(name);
}

}  // extern "C"
