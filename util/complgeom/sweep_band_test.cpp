// An intersection swept only over the band where both polygons are present gives exactly the
// contours of the sweep over everything: tracts against grid cells that cut, touch and miss them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_shapes.h"
#include "clip_polygons.h"
#include "sweep_band.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

using test::sameContours;

struct Tally {
  int clips = 0;
  int nonEmpty = 0;
};

// Both argument orders, with the band and without it.
void expectBandChangesNothing(const ClipPolygon& tract, const ClipPolygon& cell, Tally& tally, const std::string& what) {
  for (bool tractFirst : {true, false}) {
    const ClipPolygon& subject = tractFirst ? tract : cell;
    const ClipPolygon& clip = tractFirst ? cell : tract;
    ClipPolygon whole, banded;
    sweep::testing::useBands(false);
    clipPolygons(ClipOperation::Intersection, subject, clip, whole);
    sweep::testing::useBands(true);
    clipPolygons(ClipOperation::Intersection, subject, clip, banded);
    tally.clips += 1;
    tally.nonEmpty += whole.contourCount() > 0;
    ASSERT_TRUE(sameContours(whole, banded)) << what << (tractFirst ? " (tract first)" : " (cell first)");
  }
}

ClipPolygon rectangle(double x0, double y0, double x1, double y1) {
  Contour c;
  c.vertices = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return shapes::single(std::move(c));
}

// A grid one cell wider than the tract's box on every side: inner cells cut or lie inside the
// tract, outer ones miss it, and with cell edges on the tract's own coordinates many touch it.
void sweepGrid(const ClipPolygon& tract, double x0, double y0, double size, int cells, Tally& tally,
               const std::string& name) {
  for (int r = -1; r <= cells; ++r) {
    for (int c = -1; c <= cells; ++c) {
      const double x = x0 + c * size, y = y0 + r * size;
      expectBandChangesNothing(tract, rectangle(x, y, x + size, y + size), tally,
                               name + " cell " + std::to_string(c) + "," + std::to_string(r));
    }
  }
}

TEST(SweepBand, CellsThatCutTouchOrMissATractGiveTheWholeSweepsContours) {
  struct TractCase {
    std::string name;
    ClipPolygon tract;
    double x0, y0, size;
    int cells;
  };
  std::vector<TractCase> cases;
  cases.push_back({"smooth outline", shapes::single(shapes::smoothOutline(2000, 0, 0, 0, 3)), -106, -106, 212.0 / 12, 12});
  // The same outline in projected metres, far from the origin.
  Contour projected = shapes::smoothOutline(2000, 0, 0, 0, 4);
  for (Vertex& v : projected.vertices) v = Vertex{512345.25 + 30 * v.x, 4181234.5 + 30 * v.y};
  cases.push_back({"projected outline", shapes::single(std::move(projected)), 512345.25 - 3180, 4181234.5 - 3180,
                   6360.0 / 12, 12});
  // A rectilinear tract on the integer grid: with unit cells every cell edge lies on its grid lines,
  // so cells share edges and corners with it.
  Contour stairs;
  stairs.vertices = {{0, 0}, {9, 0}, {9, 2}, {7, 2}, {7, 5}, {8, 5}, {8, 9}, {3, 9}, {3, 6}, {1, 6}, {1, 3}, {0, 3}};
  cases.push_back({"rectilinear tract", shapes::single(std::move(stairs)), 0, 0, 1.0, 9});
  // A star whose vertices are snapped onto the grid lines the cells stand on.
  Contour star = shapes::smoothOutline(300, 0, 0, 0, 5);
  for (std::size_t i = 0; i < star.vertices.size(); i += 3) star.vertices[i].y = std::round(star.vertices[i].y / 20) * 20;
  for (std::size_t i = 1; i < star.vertices.size(); i += 3) star.vertices[i].x = std::round(star.vertices[i].x / 20) * 20;
  cases.push_back({"snapped star", shapes::single(std::move(star)), -120, -120, 20.0, 12});

  for (const TractCase& c : cases) {
    Tally tally;
    const long before = sweep::testing::bandedSweeps();
    sweepGrid(c.tract, c.x0, c.y0, c.size, c.cells, tally, c.name);
    const long banded = sweep::testing::bandedSweeps() - before;
    // The band is really taken: most cells sit in a narrow strip of the tract's height.
    EXPECT_GT(banded, tally.clips / 4) << c.name;
    EXPECT_GT(tally.nonEmpty, 0) << c.name;
  }
}

TEST(SweepBand, PartlyOverlappingOutlinesGiveTheWholeSweepsContours) {
  Tally tally;
  for (int k = 0; k < 12; ++k) {
    ClipPolygon a = shapes::single(shapes::smoothOutline(500 + 37 * k, 0, 0, 0, 20 + k));
    ClipPolygon b = shapes::single(shapes::smoothOutline(400 + 53 * k, 15.0 * k - 80, 9.0 * k - 50, 0.3 * k, 40 + k));
    expectBandChangesNothing(a, b, tally, "pair " + std::to_string(k));
  }
  EXPECT_EQ(tally.nonEmpty, tally.clips);
}

}  // namespace
}  // namespace geomclip
