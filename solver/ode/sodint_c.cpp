// JNI entry points of vel.zelk.quav.cudral.JacSourcesDynamic: initialize, solve_c and c_cleanup pass
// the host's arguments to the plain C++ core and turn its outcome into a return value or a
// QUAVException.
#include <jni.h>

#include <cstdint>
#include <vector>

#include "jacSources/host_call.h"
#include "sodint_c.h"
#include "sodint_c_solve.h"
#include "sodint_c_state.h"

namespace {

using quav_bridge::BridgeResult;

// currentEnv for the duration of one solve.
class CurrentEnvScope {
 public:
  explicit CurrentEnvScope(JNIEnv* env) { currentEnv = env; }
  ~CurrentEnvScope() { currentEnv = nullptr; }
  CurrentEnvScope(const CurrentEnvScope&) = delete;
  CurrentEnvScope& operator=(const CurrentEnvScope&) = delete;
};

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_vel_zelk_quav_cudral_JacSourcesDynamic_initialize(JNIEnv* env, jobject, jint neq, jint nnz,
                                                                               jdouble atol, jdouble rtol, jint mxstep,
                                                                               jlong jacobian, jlong source) {
  return quav_bridge::hostValue(env, "initialize", jlong{0}, [&] {
    return quav_dynamic::initializeProblem(neq, nnz, atol, rtol, mxstep, jacobian, source);
  });
}

// The integration works on a copy of the host's array, written back only when the integrator ran
// (also when it failed, so that the host sees the values last reached); after a check of the bridge
// or an aborted integration the array is left as it was.
JNIEXPORT jint JNICALL Java_vel_zelk_quav_cudral_JacSourcesDynamic_solve_1c(JNIEnv* env, jobject, jdouble t,
                                                                            jdouble tout, jdoubleArray y,
                                                                            jlong state) {
  return quav_bridge::hostValue(env, "solve_c", jint{0}, [&] {
    const std::int64_t length = y != nullptr ? env->GetArrayLength(y) : quav_dynamic::NoArray;
    std::vector<double> values(static_cast<std::size_t>(length > 0 ? length : 0));
    if (length > 0) env->GetDoubleArrayRegion(y, 0, static_cast<jsize>(length), values.data());
    quav_dynamic::IntervalOutcome outcome;
    {
      CurrentEnvScope scope(env);
      outcome = quav_dynamic::solveInterval(state, t, tout, values.data(), length);
    }
    if (outcome.copyBack && outcome.neq > 0) env->SetDoubleArrayRegion(y, 0, outcome.neq, values.data());
    return BridgeResult<jint>{outcome.status, outcome.result};
  });
}

JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSourcesDynamic_c_1cleanup(JNIEnv* env, jobject, jlong state) {
  quav_bridge::hostCall(env, "c_cleanup", [&] { return quav_dynamic::cleanupProblem(state); });
}

}  // extern "C"
