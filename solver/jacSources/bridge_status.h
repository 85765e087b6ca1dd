// The outcome of a bridge call as the plain C++ core reports it: success, or the text of the
// QUAVException the host is to receive. The JNI files turn a failure into that exception.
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

  bool failed() const { return failed_; }
  const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  std::string text_;
};

// A status with the value a getter or a create method returns on success.
template <class T>
struct BridgeResult {
  BridgeStatus status;
  T value{};
};

// The pending linear-algebra error as a failure with its exception text, cleared so that the next
// call starts with none; success when no error is pending.
BridgeStatus takePendingLAError();

// The failure for a handle that is not a live one of the kind an operation needs.
BridgeStatus invalidHandle(HandleKind kind, int64_t handle, const char* operation);

}  // namespace quav_bridge
