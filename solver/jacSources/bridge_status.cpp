// Bridge outcomes: composing failure texts and stopping at a pending linear-algebra error.
#include "bridge_status.h"

#include <cstdarg>
#include <cstdio>

#include "linalg/errhandl.h"

namespace quav_bridge {

BridgeStatus BridgeStatus::failure(std::string text) {
  BridgeStatus status;
  status.failed_ = true;
  status.text_ = std::move(text);
  return status;
}

// Formats in two passes: the first, into no buffer, measures the text, and the second writes it;
// va_copy is needed because the first pass uses up args.
BridgeStatus BridgeStatus::failuref(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A negative length (an encoding error) leaves the text empty.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The size passed is one more than the text's length, since vsnprintf also writes the closing
  // NUL.
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return failure(std::move(text));
}

BridgeStatus BridgeStatus::linearAlgebraError() {
  BridgeStatus status;
  status.failed_ = true;
  status.pending_ = true;
  return status;
}

BridgeStatus pendingLAError() {
  // Reads the pending error without clearing it, so HostOutcome::settle still finds its code and
  // text.
  return LAResult() == LANoError ? BridgeStatus() : BridgeStatus::linearAlgebraError();
}

BridgeStatus invalidHandle(HandleKind kind, int64_t handle, const char* operation) {
  return BridgeStatus::failuref("Invalid %s handle %lld in %s.", handleKindName(kind),
                                static_cast<long long>(handle), operation);
}

}  // namespace quav_bridge
