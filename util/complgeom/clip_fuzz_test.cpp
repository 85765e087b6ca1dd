// Bounded fuzz smoke runs of the contour and strip clips on random, self-intersecting and degenerate polygons.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>

#include "clip_polygons.h"
#include "tristrips.h"

namespace geomclip {
namespace {

// A fixed seed makes the drawn cases repeatable, so the run number in a failure points to the same
// case on every machine.
constexpr unsigned kSeed = 7031;
constexpr int kMaxRuns = 20000;
// A run stops at kMaxRuns or after this budget, whichever comes first.
constexpr auto kTimeBudget = std::chrono::seconds(3);

// Coordinates drawn mostly from a small grid, so that vertices, edges and crossings coincide often.
double randomCoordinate(std::mt19937& random) {
  // Of each hundred draws: 70 are small integers, 15 are reals, 10 sit next to a grid point, 3 are
  // huge, 1 is infinite and 1 is NaN.
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> grid(0, 5);
  std::uniform_real_distribution<double> real(-3.0, 8.0);
  const int k = kind(random);
  if (k < 70) return grid(random);
  if (k < 85) return real(random);
  // These offsets are at or below rounding size, so the coordinate either equals its grid point or
  // differs from it only in the last bits.
  if (k < 95) return grid(random) + (k % 2 ? 1e-17 : -3e-16);
  if (k < 98) return 1e15 * grid(random);
  if (k == 98) return std::numeric_limits<double>::infinity();
  return std::numeric_limits<double>::quiet_NaN();
}

ClipPolygon randomPolygon(std::mt19937& random, bool finite) {
  std::uniform_int_distribution<int> contours(0, 3);
  std::uniform_int_distribution<int> vertices(0, 12);
  ClipPolygon polygon;
  for (int c = contours(random); c > 0; --c) {
    Contour contour;
    for (int v = vertices(random); v > 0; --v) {
      Vertex vertex{randomCoordinate(random), randomCoordinate(random)};
      // Finite runs replace an infinite or NaN vertex with (1, 1), a point on the grid that other
      // vertices often share.
      if (finite && !(std::isfinite(vertex.x) && std::isfinite(vertex.y))) vertex = Vertex{1, 1};
      // Repeat a vertex now and then: zero-length edges.
      contour.vertices.push_back(vertex);
      if (random() % 8 == 0) contour.vertices.push_back(vertex);
    }
    // Zero vertices can be drawn, so empty contours, and polygons with zero contours, are
    // exercised too; the hole flag is chosen at random.
    appendContour(polygon, contour, static_cast<int>(random() % 2));
  }
  return polygon;
}

TEST(ClipFuzz, RandomDegeneratePolygonsNeverBreakTheClip) {
  std::mt19937 random(kSeed);
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  for (; runs < kMaxRuns && std::chrono::steady_clock::now() - start < kTimeBudget; ++runs) {
    // Runs 0, 10, 20 and so on keep the infinities and NaNs; the rest are finite.
    const bool finite = runs % 10 != 0;
    const ClipPolygon subject = randomPolygon(random, finite);
    const ClipPolygon clip = randomPolygon(random, finite);
    const ClipPolygon subjectBefore = subject;
    // Casts 0 to 3, so each operation the enum numbers in that range is run on the same pair.
    for (int op = 0; op < 4; ++op) {
      ClipPolygon result;
      clipPolygons(static_cast<ClipOperation>(op), subject, clip, result);
      ASSERT_EQ(result.holeFlags.size(), result.contours.size()) << "run " << runs;
      // No output contour may have fewer than three vertices, whatever degenerate input came in.
      for (const Contour& c : result.contours) ASSERT_GE(c.vertexCount(), 3) << "run " << runs;
    }
    ASSERT_EQ(subject.contourCount(), subjectBefore.contourCount());
  }
  // Requires at least 101 runs, so a clip slow enough to eat the time budget fails the test
  // instead of passing on a handful of cases.
  EXPECT_GT(runs, 100);
}

TEST(ClipFuzz, RandomDegeneratePolygonsNeverBreakTheStrips) {
  std::mt19937 random(kSeed + 1);
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  for (; runs < kMaxRuns && std::chrono::steady_clock::now() - start < kTimeBudget; ++runs) {
    const bool finite = runs % 10 != 0;
    const ClipPolygon subject = randomPolygon(random, finite);
    const ClipPolygon clip = randomPolygon(random, finite);
    for (int op = 0; op < 4; ++op) {
      StripSet strips;
      clipPolygonsToStrips(static_cast<ClipOperation>(op), subject, clip, strips);
      for (const Contour& s : strips.strips) ASSERT_GE(s.vertexCount(), 3) << "run " << runs;
    }
    StripSet single;
    // The subject alone is also turned into strips, with the same three-vertex rule applied to
    // each strip.
    polygonToStrips(subject, single);
    for (const Contour& s : single.strips) ASSERT_GE(s.vertexCount(), 3) << "run " << runs;
  }
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace geomclip
