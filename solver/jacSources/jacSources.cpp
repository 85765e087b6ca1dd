// JNI entry points of vel.zelk.quav.cudral.JacSources and JacSourcesSteadyState: each passes the
// host's arguments to the plain C++ core and turns its outcome into a return value or a
// QUAVException. Host indices arrive 0-based; the core converts them.
#include <jni.h>

#include <cstdint>

#include "host_call.h"
#include "host_handles.h"
#include "observer_watch.h"
#include "steady_state.h"

using quav_bridge::BridgeResult;
using quav_bridge::hostCall;
using quav_bridge::hostValue;

// ---------------------------------------------------------------------------------------------
// JacSources: the Jacobian and the source vector held by handle

extern "C" {

// The jint dim widens to int64_t unchanged, so a negative dimension reaches the core, which
// refuses it with OutOfRange. The jlong{0} passed along matches the 0 handle the core gives with
// any failure.
JNIEXPORT jlong JNICALL Java_vel_zelk_quav_cudral_JacSources_createMatrix(JNIEnv* env, jobject, jint dim) {
  return hostValue(env, "createMatrix", jlong{0}, [&] { return quav_bridge::createMatrix(dim); });
}

// Handle 0 is accepted and does nothing. A handle that was already released is refused as invalid,
// as is a vector handle.
JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_releaseMatrix(JNIEnv* env, jobject, jlong matrix) {
  hostCall(env, "releaseMatrix", [&] { return quav_bridge::releaseMatrix(matrix); });
}

// Column and length arrive 0-based as jint and pass through unconverted. Any range checks and the
// 1-based conversion happen in the core.
JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_setColumnLength(JNIEnv* env, jobject, jlong matrix,
                                                                            jint column, jint length) {
  hostCall(env, "setColumnLength", [&] { return quav_bridge::setColumnLength(matrix, column, length); });
}

JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_setEntryRow(JNIEnv* env, jobject, jlong matrix,
                                                                        jint column, jint entry, jint row) {
  hostCall(env, "setEntryRow", [&] { return quav_bridge::setEntryRow(matrix, column, entry, row); });
}

// Here the row picks the entry, not its index: the first entry of the column that lists the row
// gets the value. When none lists it, the core's message names the column and row 1-based.
JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_setMatrixValue(JNIEnv* env, jobject, jlong matrix,
                                                                           jint column, jint row, jdouble value) {
  hostCall(env, "setMatrixValue", [&] { return quav_bridge::setMatrixValue(matrix, column, row, value); });
}

// Reads by position within the column, unlike getElement, which looks the row up and gives 0.0 for
// an unstored row.
JNIEXPORT jdouble JNICALL Java_vel_zelk_quav_cudral_JacSources_getEntryValue(JNIEnv* env, jobject, jlong matrix,
                                                                             jint column, jint entry) {
  return hostValue(env, "getEntryValue", jdouble{0.0},
                   [&] { return quav_bridge::getEntryValue(matrix, column, entry); });
}

JNIEXPORT jdouble JNICALL Java_vel_zelk_quav_cudral_JacSources_getElement(JNIEnv* env, jobject, jlong matrix,
                                                                          jint column, jint row) {
  return hostValue(env, "getElement", jdouble{0.0}, [&] { return quav_bridge::getElement(matrix, column, row); });
}

// The components of the new vector start at 0.0. As with createMatrix, a negative dim is refused.
JNIEXPORT jlong JNICALL Java_vel_zelk_quav_cudral_JacSources_createVector(JNIEnv* env, jobject, jint dim) {
  return hostValue(env, "createVector", jlong{0}, [&] { return quav_bridge::createVector(dim); });
}

JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_releaseVector(JNIEnv* env, jobject, jlong vector) {
  hostCall(env, "releaseVector", [&] { return quav_bridge::releaseVector(vector); });
}

// The host class overloads setSourceValue and getSourceValue, hence the long names.
JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_setSourceValue__JID(JNIEnv* env, jobject, jlong vector,
                                                                                jint index, jdouble value) {
  hostCall(env, "setSourceValue", [&] { return quav_bridge::setSourceValue(vector, index, value); });
}

JNIEXPORT jdouble JNICALL Java_vel_zelk_quav_cudral_JacSources_getSourceValue__JI(JNIEnv* env, jobject, jlong vector,
                                                                                  jint index) {
  return hostValue(env, "getSourceValue", jdouble{0.0},
                   [&] { return quav_bridge::getSourceValue(vector, index); });
}

// Sets every component back to 0.0 and keeps the vector's dimension and handle.
JNIEXPORT void JNICALL Java_vel_zelk_quav_cudral_JacSources_zeroSources(JNIEnv* env, jobject, jlong vector) {
  hostCall(env, "zeroSources", [&] { return quav_bridge::zeroSources(vector); });
}

// ---------------------------------------------------------------------------------------------
// JacSourcesSteadyState: the masses at steady state into the host's array

JNIEXPORT jint JNICALL Java_vel_zelk_quav_cudral_JacSourcesSteadyState_solve(JNIEnv* env, jobject, jlong jacobian,
                                                                             jlong source, jdouble accuracy,
                                                                             jint maxIter, jdouble omega,
                                                                             jdoubleArray result) {
  return hostValue(env, "solve", jint{0}, [&] {
    // A null array is never given to GetArrayLength: NoResultArray takes the place of its length,
    // and the core judges the call by that.
    const int64_t length = result != nullptr ? env->GetArrayLength(result) : quav_bridge::NoResultArray;
    quav_bridge::SteadyStateSolution solution;
    BridgeResult<jint> outcome;
    {
      // Scoped to the inner block, so the previous observer check is restored before the array is
      // written and the result returned. While it lives, an exception the residual observer leaves
      // pending stops the solve.
      const quav_bridge::ObserverWatch watch(env);
      outcome.status = quav_bridge::solveSteadyState(jacobian, source, accuracy, maxIter, omega, length, solution);
    }
    // The core checked the array's length: elements 0..n-1 are written, nothing beyond, and nothing
    // over an exception the residual observer raised.
    if (!outcome.status.failed() && !env->ExceptionCheck()) {
      env->SetDoubleArrayRegion(result, 0, static_cast<jsize>(solution.masses.size()), solution.masses.data());
      // The solution's kept count is what the host receives as the return value.
      outcome.value = static_cast<jint>(solution.kept);
    }
    return outcome;
  });
}

}  // extern "C"
