// The handle registry: handles are found only while live and only as the kind they were given,
// and a released handle never comes back, even for an object at the same address.
#include "handle_registry.h"

#include <gtest/gtest.h>

namespace quav_bridge {
namespace {

TEST(HandleRegistry, FindsALiveHandleOnlyAsItsOwnKind) {
  int matrix = 0, vector = 0;
  size_t before = liveHandleCount();
  int64_t m = registerHandle(HandleKind::Matrix, &matrix);
  int64_t v = registerHandle(HandleKind::Vector, &vector);
  EXPECT_GT(m, 0);
  EXPECT_GT(v, 0);
  EXPECT_NE(m, v);
  EXPECT_EQ(liveHandleCount(), before + 2);

  EXPECT_EQ(findHandle(m, HandleKind::Matrix), &matrix);
  EXPECT_EQ(findHandle(v, HandleKind::Vector), &vector);
  EXPECT_EQ(findHandle(m, HandleKind::Vector), nullptr);
  EXPECT_EQ(findHandle(v, HandleKind::SolverState), nullptr);

  // A wrong kind forgets nothing.
  EXPECT_EQ(unregisterHandle(m, HandleKind::Vector), nullptr);
  EXPECT_EQ(findHandle(m, HandleKind::Matrix), &matrix);

  EXPECT_EQ(unregisterHandle(m, HandleKind::Matrix), &matrix);
  EXPECT_EQ(unregisterHandle(v, HandleKind::Vector), &vector);
  EXPECT_EQ(liveHandleCount(), before);
}

TEST(HandleRegistry, RefusesZeroUnknownAndReleasedHandles) {
  int object = 0;
  int64_t h = registerHandle(HandleKind::SolverState, &object);
  for (int64_t unknown : {int64_t{0}, int64_t{-1}, h + 1000, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(findHandle(unknown, HandleKind::SolverState), nullptr) << unknown;
    EXPECT_EQ(unregisterHandle(unknown, HandleKind::SolverState), nullptr) << unknown;
  }
  EXPECT_EQ(unregisterHandle(h, HandleKind::SolverState), &object);
  EXPECT_EQ(findHandle(h, HandleKind::SolverState), nullptr);
  EXPECT_EQ(unregisterHandle(h, HandleKind::SolverState), nullptr);

  // The same object registered again (as the allocator may hand out a freed address again) gets a
  // new handle; the released one stays dead.
  int64_t again = registerHandle(HandleKind::SolverState, &object);
  EXPECT_NE(again, h);
  EXPECT_EQ(findHandle(h, HandleKind::SolverState), nullptr);
  EXPECT_EQ(findHandle(again, HandleKind::SolverState), &object);
  unregisterHandle(again, HandleKind::SolverState);
}

TEST(HandleRegistry, NamesEachKindForMessages) {
  EXPECT_STREQ(handleKindName(HandleKind::Matrix), "matrix");
  EXPECT_STREQ(handleKindName(HandleKind::Vector), "vector");
  EXPECT_STREQ(handleKindName(HandleKind::SolverState), "solver state");
}

}  // namespace
}  // namespace quav_bridge
