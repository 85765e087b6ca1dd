// Clips of inputs that strain the sweep's decisions, against the high-precision slab reference:
// polygons nearly coincident with a copy moved by rounding-sized amounts, operands that cross
// themselves, convex, rectilinear and shared-edge pairs. Every result must have the reference's
// area, lie within both inputs' boxes, and hold only contours of three or more distinct points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "clip_polygons.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

constexpr unsigned kSeed = 9051;
constexpr double kRelativeError = 1e-7;

using test::polygonOf;
using test::ring;

// Every contour of the result has three or more distinct points and no zero-length edge.
void expectCleanContours(const ClipPolygon& result, const std::string& what) {
  ASSERT_EQ(result.holeFlags.size(), result.contours.size()) << what;
  for (const Contour& c : result.contours) {
    const std::vector<Vertex>& v = c.vertices;
    std::vector<std::pair<double, double>> distinct;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Vertex& next = v[(i + 1) % v.size()];
      ASSERT_FALSE(v[i].x == next.x && v[i].y == next.y) << what << ": zero-length edge at vertex " << i;
      if (std::find(distinct.begin(), distinct.end(), std::make_pair(v[i].x, v[i].y)) == distinct.end()) {
        distinct.emplace_back(v[i].x, v[i].y);
      }
    }
    ASSERT_GE(distinct.size(), 3u) << what << ": contour of " << v.size() << " vertices";
  }
}

// subject op clip against the reference: area within kRelativeError (of the area, or for results
// of next to no area of the inputs' size squared times 1e-9), vertices inside the inputs' boxes.
void expectMatchesReference(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip,
                            const std::string& what) {
  ClipPolygon result;
  clipPolygons(operation, subject, clip, result);
  expectCleanContours(result, what);

  const long double expected = test::referenceArea(operation, subject, clip);
  test::Extent a, b, both;
  a.add(subject);
  b.add(clip);
  both.add(subject);
  both.add(clip);
  const long double floor = 1e-9L * both.size() * both.size();
  const long double allowed = kRelativeError * std::max(std::fabs(expected), floor);
  ASSERT_LE(std::fabs(test::preciseResultArea(result) - expected), allowed)
      << what << ": area " << static_cast<double>(test::preciseResultArea(result)) << ", reference "
      << static_cast<double>(expected);

  // The result lies within the box of what it is made of: of both inputs for an intersection, of
  // the subject for a difference, of the two together otherwise.
  const double slack = 1e-9 * both.magnitude();
  for (const Contour& c : result.contours) {
    for (const Vertex& v : c.vertices) {
      const bool subjectOnly = operation == ClipOperation::Difference;
      const bool eachInput = operation == ClipOperation::Intersection;
      const double away = eachInput ? std::max(a.outside(v), b.outside(v)) : subjectOnly ? a.outside(v) : both.outside(v);
      ASSERT_LE(away, slack) << what << ": vertex (" << v.x << ", " << v.y << ") outside the inputs' boxes";
    }
  }
}

// Both operand orders.
void expectBothOrdersMatch(ClipOperation operation, const ClipPolygon& a, const ClipPolygon& b, const std::string& what) {
  expectMatchesReference(operation, a, b, what + " (a, b)");
  expectMatchesReference(operation, b, a, what + " (b, a)");
}

ClipPolygon single(std::vector<Vertex> v) {
  Contour c;
  c.vertices = std::move(v);
  return polygonOf({c});
}

// Every coordinate moved by up to eps times the coordinates' magnitude, or with eps = 0 by one unit
// in the last place up, down or not at all.
std::vector<Vertex> moved(std::vector<Vertex> v, double eps, std::mt19937& random) {
  std::uniform_real_distribution<double> shift(-1, 1);
  std::uniform_int_distribution<int> step(-1, 1);
  double magnitude = 1;
  for (const Vertex& p : v) magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
  const auto move = [&](double c) {
    if (eps > 0) return c + eps * magnitude * shift(random);
    const int s = step(random);
    return s == 0 ? c : std::nextafter(c, s * DBL_MAX);
  };
  for (Vertex& p : v) p = Vertex{move(p.x), move(p.y)};
  return v;
}

// A polygon on the integer grid 0..6 with 4 to 8 vertices.
std::vector<Vertex> gridPolygon(std::mt19937& random) {
  std::uniform_int_distribution<int> coordinate(0, 6), count(4, 8);
  std::vector<Vertex> v(static_cast<std::size_t>(count(random)));
  for (Vertex& p : v) p = Vertex{double(coordinate(random)), double(coordinate(random))};
  return v;
}

// Whether two edges of a grid contour cross at a point inside both (exact on small integers).
bool crossesItself(const std::vector<Vertex>& v) {
  const auto orient = [](const Vertex& a, const Vertex& b, const Vertex& c) {
    const double d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (d > 0) - (d < 0);
  };
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      const Vertex &a = v[i], &b = v[(i + 1) % n], &c = v[j], &d = v[(j + 1) % n];
      if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Named cases

TEST(ClipRobustness, NearlyCoincidentQuadrilateralsKeepTheirCommonArea) {
  // A is a triangle (0.5, 0.7), (0.6, 0.9), (0.6, 1) with a spike of no width down to (0.4, 0.4)
  // along its third edge: area 0.1 * 0.1 / 2 = 0.005. B has its first x one unit in the last place
  // lower, which moves the spike by a rounding; A and B share that area in either order.
  const ClipPolygon a = polygonOf({ring({{0.5, 0.7}, {0.6, 0.9}, {0.6, 1.0}, {0.4, 0.4}})});
  const ClipPolygon b = polygonOf({ring({{std::nextafter(0.5, 0.0), 0.7}, {0.6, 0.9}, {0.6, 1.0}, {0.4, 0.4}})});
  for (const bool aFirst : {true, false}) {
    ClipPolygon result;
    clipPolygons(ClipOperation::Intersection, aFirst ? a : b, aFirst ? b : a, result);
    ASSERT_EQ(result.contourCount(), 1) << (aFirst ? "A, B" : "B, A");
    EXPECT_NEAR(static_cast<double>(test::preciseResultArea(result)), 0.005, 0.005 * kRelativeError);
  }
  expectBothOrdersMatch(ClipOperation::Intersection, a, b, "A and B");
}

TEST(ClipRobustness, TriangleThroughTheCrossingOfABowTie) {
  // The bow-tie (0,0), (2,2), (1,2), (2,1) crosses itself at (1.5, 1.5), where the triangle's edge
  // x = 2 - y/3 from (2,0) to (1,3) passes too. Inside the triangle (x >= 2 - y/3) lie, of the lower
  // loop (x from y, or 2y below y = 1, to 3 - y), the part from y = 6/7 to 1 of width 7y/3 - 2
  // (area 1/42) and from 1 to 1.5 of width 1 - 2y/3 (1/12); of the upper loop (x from 3 - y to y),
  // from 1.5 to 2 of width 4y/3 - 2 (1/6). In all 2/84 + 7/84 + 14/84 = 23/84.
  const ClipPolygon triangle = polygonOf({ring({{1, 3}, {2, 0}, {4, 3}})});
  const ClipPolygon bowTie = polygonOf({ring({{0, 0}, {2, 2}, {1, 2}, {2, 1}})});
  for (const bool triangleFirst : {true, false}) {
    ClipPolygon result;
    clipPolygons(ClipOperation::Intersection, triangleFirst ? triangle : bowTie, triangleFirst ? bowTie : triangle, result);
    EXPECT_NEAR(static_cast<double>(test::preciseResultArea(result)), 23.0 / 84.0, 1e-12)
        << (triangleFirst ? "triangle, bow-tie" : "bow-tie, triangle");
  }
  expectBothOrdersMatch(ClipOperation::Intersection, triangle, bowTie, "triangle and bow-tie");
}

TEST(ClipRobustness, VerticesLevelWithOneBeamButApartFromEachOther) {
  // B is A moved by a unit or two in the last place. Its bottom edge rises by three units in the
  // last place of 1, more than the tolerance, yet both its ends are level with A's bottom at -1:
  // the bound above that edge must still be swept. A's area by the shoelace formula is 0.21875.
  const ClipPolygon a = polygonOf({ring({{-0x1.8p-1, 0x1.0000000000004p-2}, {-0x1.ffffffffffffcp-3, -0x1.ffffffffffffcp-2},
                                         {0x1.0000000000002p-2, -1.0}, {0x1.0000000000001p-1, -1.0}})});
  const ClipPolygon b = polygonOf({ring({{-0x1.8000000000001p-1, 0x1.0000000000005p-2},
                                         {-0x1.ffffffffffffbp-3, -0x1.ffffffffffffdp-2},
                                         {0x1.0000000000002p-2, -0x1.0000000000001p+0}, {0.5, -0x1.fffffffffffffp-1}})});
  for (const bool aFirst : {true, false}) {
    ClipPolygon result;
    clipPolygons(ClipOperation::Intersection, aFirst ? a : b, aFirst ? b : a, result);
    EXPECT_NEAR(static_cast<double>(test::preciseResultArea(result)), 0.21875, 0.21875 * kRelativeError);
  }
  expectBothOrdersMatch(ClipOperation::Intersection, a, b, "level vertices");
}

TEST(ClipRobustness, ContoursOfFewerThanThreePointsAndRepeatedPointsAreDropped) {
  // A quadrilateral and a copy a few units in the last place off: the sweep closes a contour at a
  // single point, written four times over, and repeats points where crossings meet vertices.
  const ClipPolygon a = single({{0x1.49dc9972ad8e7p-1, -0x1.27eb0ea0aafb6p-2}, {0x1.f878a441ffbb4p-3, -0x1.be8e553db658p-6},
                                {0x1.1a9e6c1ee18d9p-1, -0x1.0b9ef9c904b89p-1}, {0x1.6d68a45240349p-2, -0x1.1e9749d395d5ep-1}});
  const ClipPolygon b = single({{0x1.49dc9972ad8e1p-1, -0x1.27eb0ea0aafc3p-2}, {0x1.f878a441ffb9ap-3, -0x1.be8e553db65a9p-6},
                                {0x1.1a9e6c1ee18ddp-1, -0x1.0b9ef9c904b8dp-1}, {0x1.6d68a45240351p-2, -0x1.1e9749d395d58p-1}});
  expectBothOrdersMatch(ClipOperation::Intersection, a, b, "quadrilateral and its copy");
}

// ---------------------------------------------------------------------------------------------
// Families

TEST(ClipRobustness, StarsAgainstCopiesMovedByRoundings) {
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> centre(-3, 3);
  std::uniform_int_distribution<int> count(3, 14);
  for (const double eps : {1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 0.0}) {
    for (int trial = 0; trial < 300; ++trial) {
      const std::vector<Vertex> star = test::randomStar(random, centre(random), centre(random), count(random));
      const ClipPolygon a = single(star), b = single(moved(star, eps, random));
      char what[64];
      std::snprintf(what, sizeof what, "eps %g trial %d", eps, trial);
      expectBothOrdersMatch(ClipOperation::Intersection, a, b, what);
      expectBothOrdersMatch(ClipOperation::Union, a, b, std::string(what) + " union");
    }
  }
}

TEST(ClipRobustness, GridPairsWhereOneOperandCrossesItself) {
  std::mt19937 random(kSeed + 1);
  int pairs = 0;
  while (pairs < 1500) {
    const std::vector<Vertex> crossing = gridPolygon(random);
    if (!crossesItself(crossing)) continue;
    const ClipPolygon a = single(crossing), b = single(gridPolygon(random));
    const std::string what = "pair " + std::to_string(pairs++);
    for (int op = 0; op < 4; ++op) expectBothOrdersMatch(static_cast<ClipOperation>(op), a, b, what + " op " + std::to_string(op));
  }
}

TEST(ClipRobustness, ConvexRectilinearAndSharedEdgePairs) {
  std::mt19937 random(kSeed + 2);
  std::uniform_int_distribution<int> offset(-3, 3), columns(1, 8);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 300; ++trial) {
    const std::string what = "trial " + std::to_string(trial);
    const ClipPolygon convexA = single(test::randomConvex(random)), convexB = single(test::randomConvex(random));
    const ClipPolygon skylineA = single(test::randomSkyline(random, offset(random), offset(random), columns(random)));
    const ClipPolygon skylineB = single(test::randomSkyline(random, offset(random), offset(random), columns(random)));
    // A convex polygon against its mirror image in one of its edges (sharing only that edge) and
    // against itself slid along that edge (sharing part of it).
    const std::vector<Vertex> p = test::randomConvex(random);
    const std::size_t i = static_cast<std::size_t>(unit(random) * static_cast<double>(p.size())) % p.size();
    const Vertex e0 = p[i], e1 = p[(i + 1) % p.size()];
    const double dx = e1.x - e0.x, dy = e1.y - e0.y, len2 = dx * dx + dy * dy;
    std::vector<Vertex> mirror, slid;
    const double t = unit(random);
    for (const Vertex& v : p) {
      const double k = ((v.x - e0.x) * dx + (v.y - e0.y) * dy) / len2;
      mirror.push_back({2 * (e0.x + k * dx) - v.x, 2 * (e0.y + k * dy) - v.y});
      slid.push_back({v.x + t * dx, v.y + t * dy});
    }
    // Rectilinear outlines near the origin against a copy a unit in the last place off: y values
    // within the tolerance of each other, and edges that rise by a few units in the last place.
    std::vector<Vertex> fine = test::randomSkyline(random, offset(random), offset(random), columns(random));
    for (Vertex& v : fine) v = Vertex{v.x / 8, v.y / 8};
    for (int op = 0; op < 4; ++op) {
      const ClipOperation operation = static_cast<ClipOperation>(op);
      const std::string o = " op " + std::to_string(op);
      expectBothOrdersMatch(operation, convexA, convexB, what + " convex" + o);
      expectBothOrdersMatch(operation, skylineA, skylineB, what + " rectilinear" + o);
      expectBothOrdersMatch(operation, single(p), single(mirror), what + " mirrored" + o);
      expectBothOrdersMatch(operation, single(p), single(slid), what + " slid" + o);
    }
    expectBothOrdersMatch(ClipOperation::Intersection, single(fine), single(moved(fine, 0.0, random)),
                          what + " rectilinear near the origin");
  }
}

}  // namespace
}  // namespace geomclip
