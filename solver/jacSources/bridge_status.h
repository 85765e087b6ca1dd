// The outcome of a bridge call as the plain C++ core reports it: success, a failure with the text of
// the QUAVException the host is to receive, or a stop at a linear-algebra error that is left
// pending for checkAndHandleError. The JNI files turn a failure into that exception.
#pragma once

#include <cstdint>
#include <string>

#include "handle_registry.h"

namespace quav_bridge {

class BridgeStatus {
 public:
  BridgeStatus() = default;  // success
  static BridgeStatus failure(std::string text);
  // A failure whose text is composed printf-style.
  static BridgeStatus failuref(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The call stopped at the linear-algebra error now pending; its text is the layer's.
  static BridgeStatus linearAlgebraError();

  bool failed() const { return failed_; }
  bool linearAlgebraErrorPending() const { return pending_; }
  // The bridge's own text; empty for a pending linear-algebra error.
  const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  bool pending_ = false;
  std::string text_;
};

// A status with the value a getter or a create method returns on success.
template <class T>
struct BridgeResult {
  BridgeStatus status;
  T value{};
};

// A stop at the pending linear-algebra error, left pending; success when none is pending.
BridgeStatus pendingLAError();

// The failure for a handle that is not a live one of the kind an operation needs.
BridgeStatus invalidHandle(HandleKind kind, int64_t handle, const char* operation);

}  // namespace quav_bridge
