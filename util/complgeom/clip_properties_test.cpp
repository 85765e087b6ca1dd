// Randomised checks of clip areas against measures worked out independently of the sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "clip_polygons.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

// A fixed seed draws the same trials on every run, so a reported trial number reproduces.
constexpr unsigned kSeed = 20240611;

TEST(ClipProperties, RectanglePairsMatchTheirOverlapExactly) {
  // Integer corners keep every area exact in doubles; the overlap is the product of the interval overlaps.
  std::mt19937 random(kSeed);
  // Corners from -20 to 20, so rectangles often overlap, touch or miss.
  std::uniform_int_distribution<int> coordinate(-20, 20);
  for (int trial = 0; trial < 2000; ++trial) {
    double r[2][4];
    for (auto& rect : r) {
      const int x0 = coordinate(random), x1 = coordinate(random), y0 = coordinate(random), y1 = coordinate(random);
      rect[0] = std::min(x0, x1);
      // The +1 keeps every rectangle at least one unit wide: x0 = x1 = 3 gives [3, 4].
      rect[1] = std::max(x0, x1) + 1;
      rect[2] = std::min(y0, y1);
      rect[3] = std::max(y0, y1) + 1;
    }
    // q holds xmin, xmax, ymin, ymax; the ring is anticlockwise unless reversed.
    const auto rectangle = [](const double* q, bool clockwise) {
      Contour c;
      c.vertices = {{q[0], q[2]}, {q[1], q[2]}, {q[1], q[3]}, {q[0], q[3]}};
      if (clockwise) std::reverse(c.vertices.begin(), c.vertices.end());
      return c;
    };
    ClipPolygon a, b, result;
    // Orientation is varied by trial % 2 and trial % 3, so all four orientation pairs occur in
    // every six trials.
    appendContour(a, rectangle(r[0], trial % 2 == 1), 0);
    appendContour(b, rectangle(r[1], trial % 3 == 1), 0);
    clipPolygons(ClipOperation::Intersection, a, b, result);

    // Overlap width, clamped at 0: [0,3] and [2,5] give 1, [0,2] and [2,5] give 0, so rectangles
    // sharing only an edge must produce no contour.
    const double w = std::max(0.0, std::min(r[0][1], r[1][1]) - std::max(r[0][0], r[1][0]));
    const double h = std::max(0.0, std::min(r[0][3], r[1][3]) - std::max(r[0][2], r[1][2]));
    // Exact equality holds because integer corners make both areas exact.
    ASSERT_EQ(test::resultArea(result), w * h) << "trial " << trial;
    ASSERT_EQ(result.contourCount(), w * h > 0 ? 1 : 0) << "trial " << trial;
    // The overlap of two rectangles is a rectangle, so any extra vertex on an edge fails.
    for (const Contour& c : result.contours) ASSERT_EQ(c.vertexCount(), 4);
  }
}

TEST(ClipProperties, ConvexPairsMatchAnIndependentConvexClipper) {
  std::mt19937 random(kSeed + 1);
  for (int trial = 0; trial < 2000; ++trial) {
    const std::vector<Vertex> p = test::randomConvex(random);
    const std::vector<Vertex> q = test::randomConvex(random);
    // Near-zero-area shapes are skipped, so every trial compares polygons with real interior.
    if (std::fabs(test::signedArea(p)) < 1e-6 || std::fabs(test::signedArea(q)) < 1e-6) continue;
    ClipPolygon a, b, result;
    Contour cp, cq;
    cp.vertices = p;
    cq.vertices = q;
    if (trial % 2) std::reverse(cp.vertices.begin(), cp.vertices.end());
    appendContour(a, cp, 0);
    appendContour(b, cq, 0);
    clipPolygons(ClipOperation::Intersection, a, b, result);

    const double expected = test::signedArea(test::clipToConvex(p, q));
    ASSERT_NEAR(test::resultArea(result), expected, 1e-9) << "trial " << trial;
    // Two convex polygons meet in at most one convex piece, hence at most one contour.
    ASSERT_LE(result.contourCount(), 1) << "trial " << trial;
    for (const Contour& c : result.contours) ASSERT_GE(c.vertexCount(), 3);
  }
}

TEST(ClipProperties, SetOperationsAgreeWithInclusionExclusion) {
  // For convex a and b: |a u b| = |a| + |b| - |a n b|, |a - b| = |a| - |a n b|, |a xor b| = |a u b| - |a n b|.
  std::mt19937 random(kSeed + 2);
  for (int trial = 0; trial < 500; ++trial) {
    ClipPolygon a, b;
    Contour cp, cq;
    cp.vertices = test::randomConvex(random);
    cq.vertices = test::randomConvex(random);
    const double areaA = std::fabs(test::signedArea(cp.vertices));
    const double areaB = std::fabs(test::signedArea(cq.vertices));
    if (areaA < 1e-6 || areaB < 1e-6) continue;
    appendContour(a, cp, 0);
    appendContour(b, cq, 0);
    // The intersection area comes from the independent convex clipper, not the sweep, so each
    // expectation below is computed outside clipPolygons.
    const double both = std::fabs(test::signedArea(test::clipToConvex(cp.vertices, cq.vertices)));
    const struct {
      ClipOperation op;
      double area;
    } cases[] = {{ClipOperation::Union, areaA + areaB - both},
                 {ClipOperation::Difference, areaA - both},
                 {ClipOperation::ExclusiveOr, areaA + areaB - 2 * both}};
    for (const auto& c : cases) {
      ClipPolygon result;
      clipPolygons(c.op, a, b, result);
      ASSERT_NEAR(test::resultArea(result), c.area, 1e-9) << "trial " << trial << " op " << static_cast<int>(c.op);
      for (const Contour& contour : result.contours) ASSERT_GE(contour.vertexCount(), 3);
    }
  }
}

}  // namespace
}  // namespace geomclip
