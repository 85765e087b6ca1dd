// Worked cases of the scan-beam clip: exact contours where they can be worked out by hand, areas and
// inside points where the vertex order is not the point.
#include "clip_polygons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clip_alloc.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

using test::polygonOf;
using test::ring;

// Listed anticlockwise with y upwards, so every clip that returns it reverses its direction;
// kBigSquare covers every small input below, so intersecting with it leaves them whole.
const Contour kUnitSquare = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
const Contour kBigSquare = ring({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
// The unit square as every clip gives it back: interior on the right, starting at (1, 0).
const Contour kUnitSquareOut = ring({{1, 0}, {0, 0}, {0, 1}, {1, 1}});

// The vertex order is part of the expectation: the comparison below is exact, vertex by vertex, so
// the starting vertex and the direction both count.
struct ExpectedContour {
  int holeFlag;
  Contour contour;
};

// One row of the worked table; name is streamed into every failure message so a failing row can be
// found.
struct ExactCase {
  const char* name;
  ClipOperation operation;
  ClipPolygon subject;
  ClipPolygon clip;
  std::vector<ExpectedContour> expected;
};

// The two size assertions come first so the indexing below never runs past either vector; an
// ASSERT here only returns from this helper, so the test goes on to its next case.
void expectSameContours(const ClipPolygon& actual, const std::vector<ExpectedContour>& expected, const char* name) {
  // contourCount is compared as int, hence the cast of the expected size.
  ASSERT_EQ(actual.contourCount(), static_cast<int>(expected.size())) << name;
  ASSERT_EQ(actual.holeFlags.size(), actual.contours.size()) << name;
  for (std::size_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(actual.holeFlags[c], expected[c].holeFlag) << name << " contour " << c;
    const std::vector<Vertex>& got = actual.contours[c].vertices;
    const std::vector<Vertex>& want = expected[c].contour.vertices;
    // A length mismatch stops the helper at this contour, so later contours of the same case are
    // not compared.
    ASSERT_EQ(got.size(), want.size()) << name << " contour " << c;
    // Coordinates are compared with EXPECT_EQ, not a tolerance: the worked cases use values the
    // clip must give back unchanged.
    for (std::size_t v = 0; v < want.size(); ++v) {
      EXPECT_EQ(got[v].x, want[v].x) << name << " contour " << c << " vertex " << v;
      EXPECT_EQ(got[v].y, want[v].y) << name << " contour " << c << " vertex " << v;
    }
  }
}

// Used where areas and inside points are checked instead of exact contours; it checks only the
// header's promises of parallel hole flags and at least three vertices per contour.
void expectWellFormed(const ClipPolygon& result) {
  ASSERT_EQ(result.holeFlags.size(), result.contours.size());
  for (const Contour& c : result.contours) EXPECT_GE(c.vertexCount(), 3);
}

TEST(ClipPolygons, WorkedCasesGiveTheContoursWorkedOutByHand) {
  // A polygon with no contours, used as either operand.
  const ClipPolygon empty;
  // Expected contours are listed in output order, the contour opened last first, with their hole
  // flags.
  const std::vector<ExactCase> cases = {
      {"square inside a larger square", ClipOperation::Intersection, polygonOf({kUnitSquare}), polygonOf({kBigSquare}),
       {{0, kUnitSquareOut}}},
      {"same square listed clockwise", ClipOperation::Intersection,
       polygonOf({ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}})}), polygonOf({kBigSquare}), {{0, kUnitSquareOut}}},
      {"union with an empty clip", ClipOperation::Union, polygonOf({kUnitSquare}), empty, {{0, kUnitSquareOut}}},
      {"intersection with an identical copy", ClipOperation::Intersection, polygonOf({kUnitSquare}),
       polygonOf({kUnitSquare}), {{0, kUnitSquareOut}}},
      {"difference with an empty clip rebuilds the subject", ClipOperation::Difference, polygonOf({kUnitSquare}), empty,
       {{0, kUnitSquareOut}}},
      {"difference with a far clip leaves the subject", ClipOperation::Difference, polygonOf({kUnitSquare}),
       polygonOf({ring({{50, 50}, {51, 50}, {51, 51}, {50, 51}})}), {{0, kUnitSquareOut}}},
      // [0,2]^2 and [1,3]^2 share [1,2]^2.
      {"overlapping squares", ClipOperation::Intersection, polygonOf({ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}),
       polygonOf({ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}})}), {{0, ring({{2, 1}, {1, 1}, {1, 2}, {2, 2}})}}},
      {"clip nested in the subject", ClipOperation::Intersection, polygonOf({kBigSquare}),
       polygonOf({ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}), {{0, ring({{2, 1}, {1, 1}, {1, 2}, {2, 2}})}}},
      // The hole comes first (opened last) and runs anticlockwise; the outer contour clockwise.
      {"square minus a centred square", ClipOperation::Difference, polygonOf({ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}})}),
       polygonOf({ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}),
       {{1, ring({{2, 2}, {1, 2}, {1, 1}, {2, 1}})}, {0, ring({{3, 0}, {0, 0}, {0, 3}, {3, 3}})}}},
      {"union of two apart squares", ClipOperation::Union, polygonOf({kUnitSquare}),
       polygonOf({ring({{5, 0}, {6, 0}, {6, 1}, {5, 1}})}),
       {{0, ring({{6, 0}, {5, 0}, {5, 1}, {6, 1}})}, {0, kUnitSquareOut}}},
      // A bar over both arms of a U: two pieces, the right one opened last.
      {"bar across a U", ClipOperation::Intersection,
       polygonOf({ring({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}})}),
       polygonOf({ring({{-1, 2}, {4, 2}, {4, 2.5}, {-1, 2.5}})}),
       {{0, ring({{3, 2}, {2, 2}, {2, 2.5}, {3, 2.5}})}, {0, ring({{1, 2}, {0, 2}, {0, 2.5}, {1, 2.5}})}}},
      // (1, 0) lies inside the bottom run and is no corner of the 2 by 1 rectangle.
      {"vertex inside a horizontal run", ClipOperation::Intersection,
       polygonOf({ring({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}})}), polygonOf({kBigSquare}),
       {{0, ring({{2, 0}, {0, 0}, {0, 1}, {2, 1}})}}},
      // 1e-17 is within the tolerance of 0, and the boundary's y is the 0 that reached the beams first.
      {"y values closer than the tolerance are level", ClipOperation::Intersection,
       polygonOf({ring({{0, 0}, {1, 1e-17}, {1, 1}, {0, 1}})}), polygonOf({kBigSquare}), {{0, kUnitSquareOut}}},
      {"two-vertex and flat contours add nothing", ClipOperation::Intersection,
       polygonOf({kUnitSquare, ring({{3, 0}, {4, 4}}), ring({{0, 5}, {2, 5}, {1, 5}})}), polygonOf({kBigSquare}),
       {{0, kUnitSquareOut}}},
      {"exclusive or with itself", ClipOperation::ExclusiveOr, polygonOf({kUnitSquare}), polygonOf({kUnitSquare}), {}},
      {"disjoint squares", ClipOperation::Intersection, polygonOf({kUnitSquare}),
       polygonOf({ring({{5, 5}, {6, 5}, {6, 6}, {5, 6}})}), {}},
      {"squares sharing an edge", ClipOperation::Intersection, polygonOf({kUnitSquare}),
       polygonOf({ring({{1, 0}, {2, 0}, {2, 1}, {1, 1}})}), {}},
      {"squares sharing a corner", ClipOperation::Intersection, polygonOf({kUnitSquare}),
       polygonOf({ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}), {}},
      {"intersection with an empty subject", ClipOperation::Intersection, empty, polygonOf({kUnitSquare}), {}},
      {"intersection with an empty clip", ClipOperation::Intersection, polygonOf({kUnitSquare}), empty, {}},
      {"difference of an empty subject", ClipOperation::Difference, empty, polygonOf({kUnitSquare}), {}},
      {"union of two empty polygons", ClipOperation::Union, empty, empty, {}},
      {"an operation code outside 0 to 3", static_cast<ClipOperation>(7), polygonOf({kUnitSquare}),
       polygonOf({kUnitSquare}), {}},
  };
  // Each case gets a fresh result, so contours from a previous case cannot leak into the
  // comparison.
  for (const ExactCase& c : cases) {
    ClipPolygon result;
    clipPolygons(c.operation, c.subject, c.clip, result);
    expectSameContours(result, c.expected, c.name);
  }
}

// The header allows result to alias an input; the answer must match the non-aliased [1,2]^2
// overlap whichever operand is overwritten.
TEST(ClipPolygons, ResultMayBeEitherInput) {
  const ClipPolygon subject = polygonOf({ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}})});
  const ClipPolygon clip = polygonOf({ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}})});
  const std::vector<ExpectedContour> expected = {{0, ring({{2, 1}, {1, 1}, {1, 2}, {2, 2}})}};

  // A copy, because the operands are const and the call writes into the same object it reads.
  ClipPolygon intoSubject = subject;
  clipPolygons(ClipOperation::Intersection, intoSubject, clip, intoSubject);
  expectSameContours(intoSubject, expected, "result is the subject");

  ClipPolygon intoClip = clip;
  clipPolygons(ClipOperation::Intersection, subject, intoClip, intoClip);
  expectSameContours(intoClip, expected, "result is the clip");
}

TEST(ClipPolygons, ConcaveSubjectKeepsItsNotch) {
  // An L (2 by 2 less the square [1,2]x[1,2]) against [0.5,1.5]^2: the window's area 1 less the
  // quarter [1,1.5]^2 that the notch removes, 0.75.
  const ClipPolygon l = polygonOf({ring({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})});
  // The window straddles the notch corner (1, 1), so one quarter of it falls in the notch.
  const ClipPolygon window = polygonOf({ring({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}})});
  ClipPolygon result;
  clipPolygons(ClipOperation::Intersection, l, window, result);
  expectWellFormed(result);
  EXPECT_DOUBLE_EQ(test::resultArea(result), 0.75);
  // (0.75, 1.25) lies in the L's left arm and in the window; (1.25, 1.25) lies in the window but
  // in the notch.
  EXPECT_TRUE(test::evenOddInside(result, 0.75, 1.25));
  EXPECT_FALSE(test::evenOddInside(result, 1.25, 1.25));
}

TEST(ClipPolygons, KeyholeContourCarriesItsHole) {
  // [0,4]^2 with the hole [1,3]^2 reached by a slit of zero width along y = 2: area 16 - 4 = 12;
  // against the half x >= 2 it is 8 - 2 = 6.
  const ClipPolygon keyhole = polygonOf({ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {1, 2}, {1, 3}, {3, 3},
                                               {3, 1}, {1, 1}, {1, 2}, {0, 2}})});
  // holeX is an x inside the hole at y = 2, the slit's level; the half window uses 2.5 so the
  // probe is not on its left edge x = 2.
  const struct {
    ClipPolygon window;
    double area;
    double holeX;
  } cases[] = {
      {polygonOf({kBigSquare}), 12.0, 2.0},
      {polygonOf({ring({{2, -1}, {5, -1}, {5, 5}, {2, 5}})}), 6.0, 2.5},
  };
  // (3.5, 0.5) is in the ring for both windows, so the same inside check serves each case.
  for (const auto& c : cases) {
    ClipPolygon result;
    clipPolygons(ClipOperation::Intersection, keyhole, c.window, result);
    expectWellFormed(result);
    EXPECT_DOUBLE_EQ(test::resultArea(result), c.area);
    EXPECT_FALSE(test::evenOddInside(result, c.holeX, 2.0)) << "inside the hole";
    EXPECT_TRUE(test::evenOddInside(result, 3.5, 0.5)) << "in the ring";
  }
}

// The second subject square lies far outside the window [-1,2]^2, so only the unit square comes
// out, and the subject must keep both contours.
TEST(ClipPolygons, FarContourOfTheSubjectIsLeftOutAndTheInputKept) {
  const ClipPolygon subject = polygonOf({kUnitSquare, ring({{100, 100}, {101, 100}, {101, 101}, {100, 101}})});
  const ClipPolygon before = subject;
  ClipPolygon result;
  clipPolygons(ClipOperation::Intersection, subject, polygonOf({ring({{-1, -1}, {2, -1}, {2, 2}, {-1, 2}})}), result);
  expectSameContours(result, {{0, kUnitSquareOut}}, "far contour");
  ASSERT_EQ(subject.contourCount(), 2);
  // Comparing the far contour's vertex count checks the subject was not trimmed while being read.
  EXPECT_EQ(subject.contours[1].vertexCount(), before.contours[1].vertexCount());
}

TEST(ClipPolygons, EveryFailedAllocationLeavesAllArgumentsAsTheyWere) {
  const ClipPolygon subject = polygonOf({ring({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}})});
  const ClipPolygon clip = polygonOf({ring({{-1, 2}, {4, 2}, {4, 2.5}, {-1, 2.5}})});
  const ClipPolygon previous = polygonOf({kBigSquare});

  for (ClipOperation operation : {ClipOperation::Intersection, ClipOperation::Difference, ClipOperation::Union}) {
    ClipPolygon probe;
    // With -1 the test expects no allocation to fail, so allocationsRequested then counts the
    // requests a whole clip makes; each index below that count is failed in turn.
    testing::failAllocationAt(-1);
    clipPolygons(operation, subject, clip, probe);
    const long requests = testing::allocationsRequested();
    // More than ten requests keeps the loop from testing almost nothing if the counter stayed near
    // zero.
    ASSERT_GT(requests, 10);
    for (long failAt = 0; failAt < requests; ++failAt) {
      // result starts as a non-empty polygon, so an untouched result can be told from a cleared
      // one.
      ClipPolygon result = previous;
      // aliased starts as the subject and is passed as both source and target, covering the case
      // where the failing call's result is its own input.
      ClipPolygon aliased = subject;
      for (ClipPolygon* target : {&result, &aliased}) {
        // For the aliased target the source is the target itself; otherwise the const subject is
        // read.
        const ClipPolygon& source = target == &aliased ? aliased : subject;
        testing::failAllocationAt(failAt);
        try {
          clipPolygons(operation, source, clip, *target);
          ADD_FAILURE() << "allocation " << failAt << " did not fail";
        } catch (const ClipAllocationError& failure) {
          // rfind of the prefix at position 0 returns 0 only when the message starts with it.
          EXPECT_EQ(std::string(failure.what()).rfind("clip malloc failure: ", 0), 0u) << failure.what();
        }
      }
      // Checked after both attempts, each of which was made to fail at the same allocation index.
      EXPECT_TRUE(test::sameContours(result, previous)) << "result changed, allocation " << failAt;
      EXPECT_TRUE(test::sameContours(aliased, subject)) << "aliased subject changed, allocation " << failAt;
    }
  }
  // Turns failure injection off again, so later tests in the same process are not failed.
  testing::failAllocationAt(-1);
}

}  // namespace
}  // namespace geomclip
