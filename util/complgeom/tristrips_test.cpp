// Triangle strips: the worked strips, and strips measured against independent areas.
#include "tristrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "clip_alloc.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

using test::polygonOf;
using test::ring;

// One worked case: the operation, its two operands, and the strips the result must contain,
// compared in order and vertex by vertex.
struct StripCase {
  const char* name;
  ClipOperation operation;
  ClipPolygon subject;
  ClipPolygon clip;
  std::vector<Contour> strips;
};

// The strip count is checked with ASSERT first, so a wrong count stops the check before
// `actual.strips[s]` could index past the end. Each strip's size is also asserted before its
// vertex loop. Coordinates are compared exactly, because every worked case uses small integer
// corners.
void expectStrips(const StripSet& actual, const std::vector<Contour>& expected, const std::string& name) {
  ASSERT_EQ(actual.stripCount(), static_cast<int>(expected.size())) << name;
  for (std::size_t s = 0; s < expected.size(); ++s) {
    const auto& got = actual.strips[s].vertices;
    const auto& want = expected[s].vertices;
    ASSERT_EQ(got.size(), want.size()) << name << " strip " << s;
    for (std::size_t v = 0; v < want.size(); ++v) {
      EXPECT_EQ(got[v].x, want[v].x) << name << " strip " << s << " vertex " << v;
      EXPECT_EQ(got[v].y, want[v].y) << name << " strip " << s << " vertex " << v;
    }
  }
}

// Triangle i of a strip is (v[i], v[i+1], v[i+2]); consecutive triangles turn opposite ways, so the
// i-th one's signed area times (-1)^i is its area when it is not inverted.
struct StripMeasure {
  double area = 0.0;
  // Starts at 0, so a set with no inverted triangle reports 0. The tests allow it down to a tiny
  // negative tolerance for rounding.
  double worstInversion = 0.0;  // most negative oriented area met
};

StripMeasure measure(const StripSet& set) {
  StripMeasure m;
  for (const Contour& strip : set.strips) {
    const auto& v = strip.vertices;
    // `i + 2 < size` keeps the unsigned index from wrapping for strips of 0 to 2 vertices, which
    // add nothing. A strip of 4 vertices gives `i` = 0 and 1, that is, two triangles.
    for (std::size_t i = 0; i + 2 < v.size(); ++i) {
      const double signedArea = test::signedArea({v[i], v[i + 1], v[i + 2]});
      // For the unit-square strip (0,0),(1,0),(0,1),(1,1), triangle 0 turns counterclockwise and
      // triangle 1 clockwise. Negating the odd one makes both count +0.5, for a total of 1.
      const double oriented = i % 2 == 0 ? signedArea : -signedArea;
      m.area += oriented;
      // A triangle the strip builder flipped shows up here even when the summed area still
      // matches.
      m.worstInversion = std::min(m.worstInversion, oriented);
    }
  }
  return m;
}

TEST(TriangleStrips, WorkedCasesGiveTheStripsWorkedOutByHand) {
  const ClipPolygon empty;
  const Contour unitSquare = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // The single-square strip zigzags from the bottom edge to the top one: (0,0),(1,0),(0,1),(1,1).
  // Its last triangle shares an edge with the first.
  const std::vector<StripCase> cases = {
      {"square", ClipOperation::Difference, polygonOf({unitSquare}), empty, {ring({{0, 0}, {1, 0}, {0, 1}, {1, 1}})}},
      {"triangle", ClipOperation::Difference, polygonOf({ring({{0, 0}, {2, 0}, {1, 2}})}), empty,
       {ring({{0, 0}, {2, 0}, {1, 2}})}},
      {"pentagon", ClipOperation::Difference, polygonOf({ring({{0, 0}, {2, 0}, {3, 1}, {1, 3}, {-1, 1}})}), empty,
       {ring({{0, 0}, {2, 0}, {-1, 1}, {3, 1}, {1, 3}})}},
      {"diamond", ClipOperation::Difference, polygonOf({ring({{1, 0}, {2, 1}, {1, 2}, {0, 1}})}), empty,
       {ring({{1, 0}, {2, 1}, {0, 1}, {1, 2}})}},
      {"overlapping squares", ClipOperation::Intersection, polygonOf({ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}),
       polygonOf({ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}})}), {ring({{1, 1}, {2, 1}, {1, 2}, {2, 2}})}},
      // Below the hole, left of it, right of it, above it.
      {"square minus a centred square", ClipOperation::Difference,
       polygonOf({ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}})}), polygonOf({ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}),
       {ring({{0, 0}, {3, 0}, {0, 1}, {3, 1}}), ring({{0, 1}, {1, 1}, {0, 2}, {1, 2}}),
        ring({{2, 1}, {3, 1}, {2, 2}, {3, 2}}), ring({{0, 2}, {3, 2}, {0, 3}, {3, 3}})}},
      {"intersection with an empty clip", ClipOperation::Intersection, polygonOf({unitSquare}), empty, {}},
      {"exclusive or with itself", ClipOperation::ExclusiveOr, polygonOf({unitSquare}), polygonOf({unitSquare}), {}},
  };
  for (const StripCase& c : cases) {
    // A fresh set for each case keeps strips from an earlier case out of the count.
    StripSet strips;
    // Difference with an empty clip is routed to `polygonToStrips`, so the first four cases
    // exercise the single-polygon path. "intersection with an empty clip" stays on the clipping
    // path because its operation is Intersection.
    if (c.operation == ClipOperation::Difference && c.clip.contourCount() == 0) {
      polygonToStrips(c.subject, strips);
    } else {
      clipPolygonsToStrips(c.operation, c.subject, c.clip, strips);
    }
    expectStrips(strips, c.strips, c.name);
  }
}

TEST(TriangleStrips, DisposeEmptiesTheSet) {
  StripSet set;
  // Disposing a default-constructed set must also work and leave zero strips, before the set has
  // ever been filled.
  disposeStripSet(set);
  EXPECT_EQ(set.stripCount(), 0);
  polygonToStrips(polygonOf({ring({{0, 0}, {1, 0}, {0, 1}})}), set);
  ASSERT_EQ(set.stripCount(), 1);
  disposeStripSet(set);
  EXPECT_EQ(set.stripCount(), 0);
}

// Only totals are checked here: the measured area must match the hand figure within 1e-9, and no
// triangle may be inverted beyond rounding.
TEST(TriangleStrips, StripsOfHandWorkedRegionsCoverTheirArea) {
  // Areas by hand: L = 4 - 1; keyhole = 16 - 4; the two apart squares 1 + 1; the bar across the U
  // two pieces of 1 by 0.5.
  const struct {
    const char* name;
    ClipOperation operation;
    ClipPolygon subject;
    ClipPolygon clip;
    double area;
  } cases[] = {
      {"L", ClipOperation::Difference, polygonOf({ring({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})}), {}, 3.0},
      {"keyhole", ClipOperation::Difference,
       polygonOf({ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {1, 2}, {1, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 2}, {0, 2}})}),
       {}, 12.0},
      {"apart squares", ClipOperation::Union, polygonOf({ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}),
       polygonOf({ring({{5, 0}, {6, 0}, {6, 1}, {5, 1}})}), 2.0},
      {"bar across a U", ClipOperation::Intersection,
       polygonOf({ring({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}})}),
       polygonOf({ring({{-1, 2}, {4, 2}, {4, 2.5}, {-1, 2.5}})}), 1.0},
  };
  for (const auto& c : cases) {
    StripSet strips;
    // Unlike the worked cases, Difference with an empty clip `{}` goes through
    // `clipPolygonsToStrips` here.
    clipPolygonsToStrips(c.operation, c.subject, c.clip, strips);
    const StripMeasure m = measure(strips);
    EXPECT_NEAR(m.area, c.area, 1e-9) << c.name;
    EXPECT_GE(m.worstInversion, -1e-12) << c.name;
  }
}

// A simple polygon: at least five vertices at jittered, evenly spread angles around a centre, each
// at its own radius; every angular gap stays below a half turn, so the centre sees every edge.
std::vector<Vertex> randomStar(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // `unit` lies in [0,1), so `unit * 10` truncates to 0 through 9 and `n` runs from 5 to 14.
  const int n = 5 + static_cast<int>(unit(random) * 10);
  const double cx = unit(random) * 4 - 2, cy = unit(random) * 4 - 2;
  std::vector<Vertex> v;
  for (int i = 0; i < n; ++i) {
    // Each angle falls in the first 0.8 of its own sector of 2π/n, so neighbours, including the
    // last and the first, are less than 1.8 sectors apart. With `n` ≥ 5 that is under 1.8·72° =
    // 129.6°.
    const double a = (i + 0.8 * unit(random)) * 2 * M_PI / n;
    // The radius lies in [0.2, 4.2), so no vertex sits on the centre.
    const double r = 0.2 + unit(random) * 4;
    v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return v;
}

TEST(TriangleStrips, RandomRegionsAreCoveredExactlyWithoutInvertedTriangles) {
  // The fixed seed draws the same 1500 polygons on every run, so a failing trial number can be
  // reproduced.
  std::mt19937 random(4242);
  for (int trial = 0; trial < 1500; ++trial) {
    // A simple polygon on its own: the shoelace area.
    Contour star;
    star.vertices = randomStar(random);
    StripSet strips;
    polygonToStrips(polygonOf({star}), strips);
    StripMeasure m = measure(strips);
    // `fabs` makes the reference independent of which way the star's vertices turn. The strips
    // must measure positive area either way.
    ASSERT_NEAR(m.area, std::fabs(test::signedArea(star.vertices)), 1e-9) << "star " << trial;
    ASSERT_GE(m.worstInversion, -1e-9) << "star " << trial;

    // Convex pairs: the convex clipper of the tests for the intersection, inclusion-exclusion for the rest.
    Contour a, b;
    a.vertices = test::randomConvex(random);
    b.vertices = test::randomConvex(random);
    const double areaA = test::signedArea(a.vertices), areaB = test::signedArea(b.vertices);
    // The inclusion-exclusion figures below hold only for positive areas, so a pair with a
    // near-zero or negative signed area is skipped.
    if (areaA < 1e-6 || areaB < 1e-6) continue;
    // For example, A and B equal with area 4 give both = 4, so union 4, difference 0 and exclusive
    // or 0.
    const double both = test::signedArea(test::clipToConvex(a.vertices, b.vertices));
    const struct {
      ClipOperation op;
      double area;
    } ops[] = {{ClipOperation::Intersection, both},
               {ClipOperation::Union, areaA + areaB - both},
               {ClipOperation::Difference, areaA - both},
               {ClipOperation::ExclusiveOr, areaA + areaB - 2 * both}};
    for (const auto& op : ops) {
      // The same `strips` object is reused for all four operations. The areas match only if each
      // call replaces what the previous call left.
      clipPolygonsToStrips(op.op, polygonOf({a}), polygonOf({b}), strips);
      m = measure(strips);
      ASSERT_NEAR(m.area, op.area, 1e-9) << "pair " << trial << " op " << static_cast<int>(op.op);
      ASSERT_GE(m.worstInversion, -1e-9) << "pair " << trial << " op " << static_cast<int>(op.op);
    }
  }
}

TEST(TriangleStrips, FailedAllocationLeavesTheResult) {
  const ClipPolygon subject = polygonOf({ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}})});
  const ClipPolygon clip = polygonOf({ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}})});
  StripSet probe;
  // This first run, with `failAllocationAt(-1)`, yields `allocationsRequested()`, the number of
  // requests the loop then fails one index at a time.
  testing::failAllocationAt(-1);
  clipPolygonsToStrips(ClipOperation::Difference, subject, clip, probe);
  const long requests = testing::allocationsRequested();
  for (long failAt = 0; failAt < requests; ++failAt) {
    StripSet result;
    // A marker strip at (9,9) shows whether a failed call touched the result.
    result.strips.push_back(ring({{9, 9}, {8, 8}, {7, 9}}));
    testing::failAllocationAt(failAt);
    EXPECT_THROW(clipPolygonsToStrips(ClipOperation::Difference, subject, clip, result), ClipAllocationError);
    ASSERT_EQ(result.stripCount(), 1) << failAt;
    EXPECT_EQ(result.strips[0].vertices[0].x, 9.0) << failAt;
  }
  // Restored to -1, as in the counting run.
  testing::failAllocationAt(-1);
}

}  // namespace
}  // namespace geomclip
