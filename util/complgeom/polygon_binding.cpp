// JNI entry points of geomclip: turn the host's coordinate arrays into polygons, intersect them and
// flatten the result back into the host's arrays.
#include <jni.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <vector>

#include "clip_alloc.h"
#include "clip_polygons.h"
#include "polygon_records.h"

namespace {

// Ends every result contour in the host's output arrays.
constexpr double kContourSeparator = -99999999.0;
constexpr jint kFailed = -1;
// Largest coordinate magnitude accepted; NaN and infinities are refused too. The clip forms slopes
// of up to 2L / 2^-52 and multiplies them by rises of up to 2L, and places crossings of edges met
// out of order up to about 2L / 2^-52 widths away: with L = 1e100 every value it computes stays
// below 1e220, so it never overflows and never hands the host a non-finite coordinate. Real
// coordinates (degrees, projected metres) are some 90 orders of magnitude smaller.
constexpr double kCoordinateLimit = 1e100;

// ---------------------------------------------------------------------------------------------
// Host helpers

void throwHost(JNIEnv* env, const char* className, const char* message) {
  if (env->ExceptionCheck()) return;
  jclass type = env->FindClass(className);
  if (!type) return;  // FindClass left its own error pending
  env->ThrowNew(type, message);
  env->DeleteLocalRef(type);
}

#ifdef GEOMCLIP_FAULT_INJECTION
// Test builds only: the element request with this index, counted from 0 in each call, is answered as
// a host out of memory may answer it, with no elements and no exception.
thread_local long elementRequestToFail = -1;
thread_local long elementRequests = 0;
void failElementRequestAt(const char* index) {
  elementRequestToFail = index ? std::atol(index) : -1;
  elementRequests = 0;
}
#endif

template <class Array, class Element, Element* (JNIEnv::*Get)(Array, jboolean*),
          void (JNIEnv::*Release)(Array, Element*, jint)>
class PinnedElements {
 public:
  PinnedElements(JNIEnv* env, Array array) : env_(env), array_(array), data_((env->*Get)(array, nullptr)) {
#ifdef GEOMCLIP_FAULT_INJECTION
    if (elementRequests++ == elementRequestToFail && data_) {
      (env->*Release)(array, data_, JNI_ABORT);
      data_ = nullptr;
    }
#endif
  }
  ~PinnedElements() {
    if (data_) (env_->*Release)(array_, data_, 0);
  }
  PinnedElements(const PinnedElements&) = delete;
  PinnedElements& operator=(const PinnedElements&) = delete;
  const Element* data() const { return data_; }

 private:
  JNIEnv* env_;
  Array array_;
  Element* data_;
};

using DoubleElements = PinnedElements<jdoubleArray, jdouble, &JNIEnv::GetDoubleArrayElements, &JNIEnv::ReleaseDoubleArrayElements>;
using IntElements = PinnedElements<jintArray, jint, &JNIEnv::GetIntArrayElements, &JNIEnv::ReleaseIntArrayElements>;

// Refuses a coordinate the clip cannot work with, naming it; false with an IllegalArgumentException pending.
bool acceptCoordinate(JNIEnv* env, double value, const char* array, jsize index) {
  if (std::isfinite(value) && std::fabs(value) <= kCoordinateLimit) return true;
  char message[160];
  if (std::isfinite(value)) {
    std::snprintf(message, sizeof message, "calculateIntersection: %s[%ld] = %g exceeds the coordinate limit %g",
                  array, static_cast<long>(index), value, kCoordinateLimit);
  } else {
    std::snprintf(message, sizeof message, "calculateIntersection: %s[%ld] is not a finite number", array,
                  static_cast<long>(index));
  }
  throwHost(env, "java/lang/IllegalArgumentException", message);
  return false;
}

// Whether elements the host was asked for are there. An empty array may come without element
// storage; otherwise a host that cannot give them may leave no error of its own, and then the call
// raises OutOfMemoryError, so that -1 without a pending exception only ever means unequal lengths.
bool gotElements(JNIEnv* env, const void* data, jsize n, const char* method, const char* array) {
  if (env->ExceptionCheck()) return false;
  if (data || n == 0) return true;
  char message[128];
  std::snprintf(message, sizeof message, "%s: the host could not give the elements of %s", method, array);
  throwHost(env, "java/lang/OutOfMemoryError", message);
  return false;
}

// One polygon of one contour from two coordinate arrays of the same length; false with a host error pending.
bool readHostPolygon(JNIEnv* env, jdoubleArray xs, jdoubleArray ys, jsize n, const char* xName, const char* yName,
                     geomclip::ClipPolygon& polygon) {
  geomclip::Contour contour;
  {
    DoubleElements x(env, xs);
    if (!gotElements(env, x.data(), n, "calculateIntersection", xName)) return false;
    DoubleElements y(env, ys);
    if (!gotElements(env, y.data(), n, "calculateIntersection", yName)) return false;
    if (n > 0) geomclip::allocating("vertex creation", [&] { contour.vertices.resize(static_cast<std::size_t>(n)); });
    for (jsize i = 0; i < n; ++i) {
      if (!acceptCoordinate(env, x.data()[i], xName, i) || !acceptCoordinate(env, y.data()[i], yName, i)) return false;
      contour.vertices[static_cast<std::size_t>(i)] = geomclip::Vertex{x.data()[i], y.data()[i]};
    }
  }
  geomclip::appendContour(polygon, contour, 0);
  return true;
}

jint intersect(JNIEnv* env, jdoubleArray xA, jdoubleArray yA, jdoubleArray xB, jdoubleArray yB, jdoubleArray xOut,
               jdoubleArray yOut) {
  if (!xA || !yA || !xB || !yB || !xOut || !yOut) {
    throwHost(env, "java/lang/NullPointerException", "calculateIntersection: array argument is null");
    return kFailed;
  }
  const jsize nA = env->GetArrayLength(xA);
  if (env->GetArrayLength(yA) != nA) return kFailed;
  const jsize nB = env->GetArrayLength(xB);
  if (env->GetArrayLength(yB) != nB) return kFailed;

  geomclip::ClipPolygon subject;
  geomclip::ClipPolygon clip;
  geomclip::ClipPolygon result;
  if (!readHostPolygon(env, xA, yA, nA, "xA", "yA", subject) || !readHostPolygon(env, xB, yB, nB, "xB", "yB", clip)) {
    return kFailed;
  }
  geomclip::clipPolygons(geomclip::ClipOperation::Intersection, subject, clip, result);

  std::int64_t total = result.contourCount();
  for (const geomclip::Contour& contour : result.contours) total += contour.vertexCount();
  const jint contourCount = result.contourCount();
  if (total == 0) return contourCount;

  // Both arrays are checked before either is written, so a short one leaves both as they were.
  if (total > env->GetArrayLength(xOut) || total > env->GetArrayLength(yOut)) {
    throwHost(env, "java/lang/ArrayIndexOutOfBoundsException",
              "calculateIntersection: output arrays are shorter than the result");
    return contourCount;
  }
  std::vector<jdouble> xs;
  std::vector<jdouble> ys;
  geomclip::allocating("output buffer creation", [&] {
    xs.reserve(static_cast<std::size_t>(total));
    ys.reserve(static_cast<std::size_t>(total));
  });
  for (const geomclip::Contour& contour : result.contours) {
    for (const geomclip::Vertex& v : contour.vertices) {
      // Cannot happen within the coordinate limit; checked so that the host never receives one.
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        throwHost(env, "java/lang/ArithmeticException", "calculateIntersection: the result holds a non-finite coordinate");
        return kFailed;
      }
      xs.push_back(v.x);
      ys.push_back(v.y);
    }
    xs.push_back(kContourSeparator);
    ys.push_back(kContourSeparator);
  }
  const jsize length = static_cast<jsize>(total);
  env->SetDoubleArrayRegion(xOut, 0, length, xs.data());
  if (env->ExceptionCheck()) return contourCount;
  env->SetDoubleArrayRegion(yOut, 0, length, ys.data());
  return contourCount;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Exported native methods

extern "C" {

JNIEXPORT jint JNICALL Java_vel_zelk_quav_util_complgeom_Polygon_calculateIntersection(
    JNIEnv* env, jobject, jdoubleArray xA, jdoubleArray yA, jdoubleArray xB, jdoubleArray yB, jdoubleArray xOut,
    jdoubleArray yOut) {
  // No C++ exception may cross into the virtual machine; each becomes the host's own error.
  try {
#ifdef GEOMCLIP_FAULT_INJECTION
    if (const char* failAt = std::getenv("GEOMCLIP_FAIL_ALLOCATION_AT")) {
      geomclip::testing::failAllocationAt(std::atol(failAt));
    }
    failElementRequestAt(std::getenv("GEOMCLIP_FAIL_ELEMENTS_AT"));
#endif
    return intersect(env, xA, yA, xB, yB, xOut, yOut);
  } catch (const std::bad_alloc& failure) {
    const geomclip::ClipAllocationError* clipFailure = dynamic_cast<const geomclip::ClipAllocationError*>(&failure);
    throwHost(env, "java/lang/OutOfMemoryError", clipFailure ? clipFailure->what() : "clip malloc failure: binding");
  } catch (const std::exception& failure) {
    throwHost(env, "java/lang/RuntimeException", failure.what());
  } catch (...) {
    throwHost(env, "java/lang/RuntimeException", "calculateIntersection: unexpected failure");
  }
  return kFailed;
}

JNIEXPORT void JNICALL Java_vel_zelk_quav_util_complgeom_Polygon_jniTest1(JNIEnv*, jobject) {}

JNIEXPORT jint JNICALL Java_IntArray_sumArray(JNIEnv* env, jobject, jintArray a) {
  if (!a) {
    throwHost(env, "java/lang/NullPointerException", "sumArray: array argument is null");
    return 0;
  }
#ifdef GEOMCLIP_FAULT_INJECTION
  failElementRequestAt(std::getenv("GEOMCLIP_FAIL_ELEMENTS_AT"));
#endif
  const jsize n = env->GetArrayLength(a);
  IntElements elements(env, a);
  if (!gotElements(env, elements.data(), n, "sumArray", "a")) return 0;
  // Unsigned arithmetic wraps as Java's int addition does, without undefined behaviour.
  std::uint32_t sum = 0;
  for (jsize i = 0; i < n; ++i) sum += static_cast<std::uint32_t>(elements.data()[i]);
  return sum <= static_cast<std::uint32_t>(INT32_MAX) ? static_cast<jint>(sum)
                                                      : -static_cast<jint>(~sum) - 1;
}

}  // extern "C"
