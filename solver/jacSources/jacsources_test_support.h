// What the bridge's unit tests share: a fixture that starts and ends every test with no pending
// error, no armed allocation failure, the default accuracy and no handle left behind, and
// Jacobians and source vectors built through the bridge as the host builds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "handle_registry.h"
#include "host_handles.h"
#include "linalg/errhandl.h"
#include "linalg/la_alloc.h"
#include "linalg/rtc.h"

namespace jacsources_test {

// The text the host receives for a status: the bridge's own, or that of the linear-algebra error
// left pending, which is cleared as checkAndHandleError clears it. Empty for success.
inline std::string hostText(const quav_bridge::BridgeStatus& status) {
  if (!status.failed()) return "";
  if (!status.linearAlgebraErrorPending()) return status.text();
  int code = LAResult();
  EXPECT_NE(code, 0) << "a linear-algebra stop without a pending error";
  ClearLAResult();
  return LAExceptionText(code);
}

inline void expectOk(const quav_bridge::BridgeStatus& status) {
  EXPECT_FALSE(status.failed()) << hostText(status);
  EXPECT_EQ(LAResult(), 0);
}

// Expects success and returns the value.
template <class T>
T ok(const quav_bridge::BridgeResult<T>& result) {
  expectOk(result.status);
  return result.value;
}

inline void expectFailure(const quav_bridge::BridgeStatus& status, const std::string& text) {
  EXPECT_TRUE(status.failed());
  EXPECT_EQ(hostText(status), text);
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    liveBefore_ = quav_bridge::liveHandleCount();
  }
  void TearDown() override {
    for (int64_t h : matrices_) quav_bridge::releaseMatrix(h);
    for (int64_t h : vectors_) quav_bridge::releaseVector(h);
    EXPECT_EQ(LAResult(), 0) << "a linear-algebra error was left pending";
    EXPECT_EQ(quav_bridge::liveHandleCount(), liveBefore_);
    reset();
  }
  static void reset() {
    ClearLAResult();
    LAFailAllocationAt(-1);
    SetRTCAccuracy(1e-8);
  }

  // One column of a Jacobian as the host lists it: (0-based row, value) in stored order.
  struct Entry {
    int row;
    double value;
  };
  using Columns = std::vector<std::vector<Entry>>;

  // A Jacobian built the host's way: lengths, then rows, then values set by row (the first entry
  // of a row that a column lists twice gets the value, the later one keeps 0.0).
  int64_t matrix(const Columns& columns) {
    int64_t h = ok(quav_bridge::createMatrix(static_cast<int64_t>(columns.size())));
    matrices_.push_back(h);
    for (size_t c = 0; c < columns.size(); ++c) {
      expectOk(quav_bridge::setColumnLength(h, static_cast<int64_t>(c), static_cast<int64_t>(columns[c].size())));
      for (size_t e = 0; e < columns[c].size(); ++e) {
        expectOk(quav_bridge::setEntryRow(h, static_cast<int64_t>(c), static_cast<int64_t>(e), columns[c][e].row));
      }
      for (const Entry& entry : columns[c]) {
        expectOk(quav_bridge::setMatrixValue(h, static_cast<int64_t>(c), entry.row, entry.value));
      }
    }
    return h;
  }

  int64_t vector(const std::vector<double>& values) {
    int64_t h = ok(quav_bridge::createVector(static_cast<int64_t>(values.size())));
    vectors_.push_back(h);
    for (size_t i = 0; i < values.size(); ++i) expectOk(quav_bridge::setSourceValue(h, static_cast<int64_t>(i), values[i]));
    return h;
  }

  // Handles a test made itself and releases at its end.
  void ownMatrix(int64_t h) { matrices_.push_back(h); }
  void ownVector(int64_t h) { vectors_.push_back(h); }

 private:
  std::vector<int64_t> matrices_;
  std::vector<int64_t> vectors_;
  size_t liveBefore_ = 0;
};

}  // namespace jacsources_test
