// Polygon records: appending copies, the text format, bounding boxes and the overlap pre-test.
#include "polygon_records.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "clip_alloc.h"
#include "test_geometry.h"

namespace geomclip {
namespace {

using test::polygonOf;
using test::ring;

// Changing the caller's triangle after the append must not show in the polygon, whose first vertex
// stays at x 0. An empty contour is appended with no vertices at all.
TEST(PolygonRecords, AppendContourCopiesTheVertices) {
  ClipPolygon polygon;
  Contour triangle = ring({{0, 0}, {1, 0}, {1, 1}});
  appendContour(polygon, triangle, 1);
  triangle.vertices[0].x = 42;
  appendContour(polygon, Contour{}, 0);

  ASSERT_EQ(polygon.contourCount(), 2);
  EXPECT_EQ(polygon.holeFlags, (std::vector<int>{1, 0}));
  EXPECT_EQ(polygon.contours[0].vertices[0].x, 0.0);
  EXPECT_EQ(polygon.contours[0].vertexCount(), 3);
  EXPECT_EQ(polygon.contours[1].vertexCount(), 0);

  disposePolygon(polygon);
  EXPECT_EQ(polygon.contourCount(), 0);
  EXPECT_TRUE(polygon.holeFlags.empty());
  // The second call meets no contours and returns at once.
  disposePolygon(polygon);  // an empty polygon is left as it is
  EXPECT_EQ(polygon.contourCount(), 0);
}

TEST(PolygonRecords, AppendContourOfItsOwnOrFailingKeepsTheVertices) {
  const Contour triangle = ring({{0, 0}, {1, 0}, {1, 1}});
  const Contour square = ring({{2, 2}, {3, 2}, {3, 3}, {2, 3}});

  // A polygon's own contour appended to it: a second copy of the triangle's 3 vertices.
  ClipPolygon own = polygonOf({triangle, square});
  // own.contours[0] lies inside the polygon whose vertex arrays appendContour moves. The copy is
  // taken before the move, so contour 2 receives the triangle, with vertices[2].x equal to 1, and
  // contour 0 keeps its three vertices.
  appendContour(own, own.contours[0], 1);
  ASSERT_EQ(own.contourCount(), 3);
  ASSERT_EQ(own.contours[2].vertexCount(), 3);
  EXPECT_EQ(own.contours[2].vertices[2].x, 1.0);
  EXPECT_EQ(own.contours[0].vertexCount(), 3);

  // Every request of an append that fails leaves both contours with their vertices.
  ClipPolygon probe = polygonOf({triangle, square});
  // A run with -1 counts how many requests one append makes. The loop below then refuses each of
  // them in turn, expecting ClipAllocationError and an unchanged polygon every time.
  testing::failAllocationAt(-1);
  appendContour(probe, triangle, 0);
  const long requests = testing::allocationsRequested();
  ASSERT_GT(requests, 0);
  for (long failAt = 0; failAt < requests; ++failAt) {
    ClipPolygon polygon = polygonOf({triangle, square});
    testing::failAllocationAt(failAt);
    EXPECT_THROW(appendContour(polygon, triangle, 0), ClipAllocationError) << failAt;
    ASSERT_EQ(polygon.contourCount(), 2) << failAt;
    EXPECT_EQ(polygon.holeFlags.size(), 2u) << failAt;
    EXPECT_EQ(polygon.contours[0].vertexCount(), 3) << failAt;
    EXPECT_EQ(polygon.contours[1].vertexCount(), 4) << failAt;
  }
  // Resets so that later tests run with no request refused.
  testing::failAllocationAt(-1);
}

// Each coordinate is "% .15f": a blank in place of the sign when not negative, and one blank between
// the two, so a non-negative y follows two blanks.
TEST(PolygonRecords, WritesFixedPointCoordinatesWithSignColumn) {
  // A ring of three vertices written with flags gives "1" contour, "3" vertices and hole flag "0",
  // then one line per vertex.
  ClipPolygon polygon;
  appendContour(polygon, ring({{0, 0}, {1, 0}, {1, 1}}), 0);
  std::ostringstream flagged;
  writePolygon(flagged, true, polygon);
  EXPECT_EQ(flagged.str(),
            "1\n3\n0\n"
            " 0.000000000000000  0.000000000000000\n"
            " 1.000000000000000  0.000000000000000\n"
            " 1.000000000000000  1.000000000000000\n");

  ClipPolygon negative;
  appendContour(negative, ring({{-2.5, 3}, {4, -0.25}}), 0);
  std::ostringstream plain;
  writePolygon(plain, false, negative);
  // Without flags no hole flag line follows "2". x -2.5 takes the minus sign in the sign column,
  // so y 3 follows two blanks. x 4 starts with a blank, and y -0.25 follows one blank.
  EXPECT_EQ(plain.str(), "1\n2\n-2.500000000000000  3.000000000000000\n 4.000000000000000 -0.250000000000000\n");
}

TEST(PolygonRecords, TextRoundTripKeepsCountsFlagsAndCoordinates) {
  ClipPolygon polygon;
  appendContour(polygon, ring({{0.125, -7.5}, {3, 1e-3}, {-1, 2}}), 0);
  appendContour(polygon, ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}}), 1);
  // Read without flags, every hole flag comes back 0, so the expected flags become {0, 0} instead
  // of {0, 1}. The 1e-15 bound covers the rounding at the fifteenth decimal.
  for (bool flags : {true, false}) {
    std::stringstream text;
    writePolygon(text, flags, polygon);
    ClipPolygon back;
    ASSERT_TRUE(readPolygon(text, flags, back));
    ASSERT_EQ(back.contourCount(), 2);
    const std::vector<int> expectedFlags = flags ? polygon.holeFlags : std::vector<int>{0, 0};
    EXPECT_EQ(back.holeFlags, expectedFlags);
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(back.contours[c].vertexCount(), polygon.contours[c].vertexCount());
      for (int v = 0; v < polygon.contours[c].vertexCount(); ++v) {
        EXPECT_NEAR(back.contours[c].vertices[v].x, polygon.contours[c].vertices[v].x, 1e-15);
        EXPECT_NEAR(back.contours[c].vertices[v].y, polygon.contours[c].vertices[v].y, 1e-15);
      }
    }
  }
}

TEST(PolygonRecords, MalformedTextIsRefusedAndLeavesThePolygon) {
  // Each case fails at a different point. "1 2 0 0" lacks its second vertex and "2 1 0 0" its
  // second contour. "1 3 1 0 0 1 0", read without flags, takes 3 as a vertex count, reads (1, 0)
  // and (0, 1), and misses the last y.
  for (const char* text : {"", "x", "-1", "1 -3", "1 2 0 0", "2 1 0 0", "1 3 1 0 0 1 0"}) {
    ClipPolygon polygon = polygonOf({ring({{5, 5}})});
    std::istringstream in(text);
    EXPECT_FALSE(readPolygon(in, false, polygon)) << '"' << text << '"';
    ASSERT_EQ(polygon.contourCount(), 1);
    EXPECT_EQ(polygon.contours[0].vertices[0].x, 5.0);
  }
}

TEST(PolygonRecords, BoxesSpanEachContour) {
  const std::vector<BoundingBox> boxes =
      contourBoxes(polygonOf({ring({{1, 5}, {-2, 3}, {4, -1}}), Contour{}}));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].xmin, -2);
  EXPECT_EQ(boxes[0].ymin, -1);
  EXPECT_EQ(boxes[0].xmax, 4);
  EXPECT_EQ(boxes[0].ymax, 5);
  EXPECT_GT(boxes[1].xmin, boxes[1].xmax);  // an empty contour's box overlaps nothing
}

TEST(PolygonRecords, OverlapTestCountsTouchingAndNearlyTouchingBoxes) {
  const Contour left = ring({{-1, 0}, {0, 0}, {0, 1}, {-1, 1}});
  const struct {
    double start;
    bool overlaps;
  } cases[] = {{0.0, true}, {1e-17, true}, {1e-10, false}};  // the tolerance is 2^-52 ~ 2.2e-16
  for (const auto& c : cases) {
    const ClipPolygon subject = polygonOf({left});
    // The left square ends at x 0, so start is also the gap between the boxes. A gap of 0 or 1e-17
    // is within the tolerance and the boxes overlap; a gap of 1e-10 exceeds it, and then the clip
    // contour is left out for both operations.
    const ClipPolygon clip = polygonOf({ring({{c.start, 0}, {c.start + 1, 0}, {c.start + 1, 1}, {c.start, 1}})});
    for (ClipOperation op : {ClipOperation::Intersection, ClipOperation::Difference}) {
      const IgnoredContours ignored = dropNonOverlapping(subject, clip, op);
      EXPECT_EQ(ignored.clip[0], c.overlaps ? 0 : 1) << c.start;
      // Subject contours are only left out of an Intersection.
      EXPECT_EQ(ignored.subject[0], (!c.overlaps && op == ClipOperation::Intersection) ? 1 : 0) << c.start;
    }
  }
}

}  // namespace
}  // namespace geomclip
