// Intersections checked against a straightforward reference: the slab-by-slab area of the even-odd
// intersection, and even-odd membership of random points in both inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_shapes.h"
#include "clip_polygons.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

constexpr unsigned kSeed = 424242;

// The result of a Intersection b has the reference's area and holds exactly the points inside both.
void expectMatchesReference(const ClipPolygon& a, const ClipPolygon& b, std::mt19937& random, int points,
                            const std::string& what) {
  ClipPolygon result;
  clipPolygons(ClipOperation::Intersection, a, b, result);
  ASSERT_EQ(result.holeFlags.size(), result.contours.size()) << what;
  for (const Contour& c : result.contours) ASSERT_GE(c.vertexCount(), 3) << what;

  const double expected = static_cast<double>(test::referenceArea(ClipOperation::Intersection, a, b));
  ASSERT_NEAR(test::resultArea(result), expected, 1e-9 * std::max(1.0, expected)) << what;

  test::Extent box;
  box.add(a);
  box.add(b);
  const double scale = box.size();
  std::uniform_real_distribution<double> ux(box.xmin, box.xmax), uy(box.ymin, box.ymax);
  for (int k = 0; k < points; ++k) {
    const double x = ux(random), y = uy(random);
    // Points on or next to an edge can go either way by a rounding; they say nothing.
    if (test::distanceToEdges(a, x, y) < 1e-7 * scale || test::distanceToEdges(b, x, y) < 1e-7 * scale) continue;
    const bool inBoth = test::evenOddInside(a, x, y) && test::evenOddInside(b, x, y);
    ASSERT_EQ(test::evenOddInside(result, x, y), inBoth) << what << " at (" << x << ", " << y << ")";
  }
}

ClipPolygon single(std::vector<Vertex> v, bool reverse) {
  if (reverse) std::reverse(v.begin(), v.end());
  Contour c;
  c.vertices = std::move(v);
  return shapes::single(std::move(c));
}

TEST(ClipReference, RandomPairsMatchTheSlabReference) {
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> centre(-3, 3);
  std::uniform_int_distribution<int> offset(-3, 3), columns(1, 8), count(3, 40);
  for (int trial = 0; trial < 400; ++trial) {
    const bool flip = trial % 2 == 1;
    const std::string what = "trial " + std::to_string(trial);
    switch (trial % 4) {
      case 0:
        expectMatchesReference(single(test::randomConvex(random), flip), single(test::randomConvex(random), false),
                               random, 30, what + " convex");
        break;
      case 1:
        expectMatchesReference(single(test::randomStar(random, centre(random), centre(random), count(random)), flip),
                               single(test::randomStar(random, centre(random), centre(random), count(random)), false),
                               random, 30, what + " stars");
        break;
      case 2:
        expectMatchesReference(single(test::randomSkyline(random, offset(random), offset(random), columns(random)), flip),
                               single(test::randomSkyline(random, offset(random), offset(random), columns(random)), false),
                               random, 30, what + " skylines");
        break;
      case 3: {
        const std::vector<Vertex> v = test::randomSkyline(random, 0, 0, columns(random));
        expectMatchesReference(single(v, flip), single(v, false), random, 30, what + " identical copies");
        break;
      }
    }
  }
}

TEST(ClipReference, MonotoneFamiliesOfThousandsOfVerticesMatchTheReference) {
  std::mt19937 random(kSeed + 1);
  ClipPolygon a, b;
  shapes::smoothPair(3000, a, b);
  expectMatchesReference(a, b, random, 300, "smooth outlines");
  shapes::staircasePair(3000, a, b);
  expectMatchesReference(a, b, random, 300, "staircase");
  shapes::combPair(2000, a, b);
  expectMatchesReference(a, b, random, 300, "comb");

  // 499 teeth, each cut by the band into a parallelogram 0.5 wide and 0.5 high: 499 contours of
  // area 0.25 each.
  ClipPolygon result;
  clipPolygons(ClipOperation::Intersection, a, b, result);
  EXPECT_EQ(result.contourCount(), 499);
  EXPECT_NEAR(test::resultArea(result), 499 * 0.25, 1e-9);
}

}  // namespace
}  // namespace geomclip
