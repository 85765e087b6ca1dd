// Polygon, contour and vertex records of the clipper, with the operations that build, read, write and box them.
#pragma once

#include <iosfwd>
#include <vector>

namespace geomclip {

// Absolute tolerance of every comparison in the clipper (2^-52). "a exceeds b" is a - b > kTolerance,
// "a equals b" is |a - b| <= kTolerance; the two sides of such a test are not interchangeable.
inline constexpr double kTolerance = 2.220446049250313e-16;

enum class ClipOperation : int { Difference = 0, Intersection = 1, ExclusiveOr = 2, Union = 3 };

struct Vertex {
  double x = 0.0;
  double y = 0.0;
};

// A closed ring: the last vertex joins the first, which is not repeated. Any orientation.
struct Contour {
  std::vector<Vertex> vertices;
  int vertexCount() const { return static_cast<int>(vertices.size()); }
};

// holeFlags[i] is 1 when contours[i] is a hole, 0 when it is an outer contour.
struct ClipPolygon {
  std::vector<int> holeFlags;
  std::vector<Contour> contours;
  int contourCount() const { return static_cast<int>(contours.size()); }
};

// Triangle strips: every three consecutive vertices of a strip form one triangle.
struct StripSet {
  std::vector<Contour> strips;
  int stripCount() const { return static_cast<int>(strips.size()); }
};

struct BoundingBox {
  double xmin, ymin, xmax, ymax;
};

// Contours a clip leaves out because their boxes meet nothing of the other polygon; 1 = left out.
struct IgnoredContours {
  std::vector<char> subject;
  std::vector<char> clip;
};

void disposePolygon(ClipPolygon& polygon);
void disposeStripSet(StripSet& set);
void appendContour(ClipPolygon& polygon, const Contour& contour, int holeFlag);

// Text format: contour count; per contour its vertex count, its hole flag (only when flags are
// used), then x y per vertex. readPolygon returns false on malformed or truncated text and then
// leaves the polygon as it was.
bool readPolygon(std::istream& in, bool readHoleFlags, ClipPolygon& polygon);
void writePolygon(std::ostream& out, bool writeHoleFlags, const ClipPolygon& polygon);

std::vector<BoundingBox> contourBoxes(const ClipPolygon& polygon);

// The overlap pre-test of Intersection and Difference. Clip contours meeting no subject contour are
// left out; subject contours meeting no clip contour only for Intersection, since for Difference
// they belong to the result. The polygons themselves are not touched.
IgnoredContours dropNonOverlapping(const ClipPolygon& subject, const ClipPolygon& clip, ClipOperation operation);
// The same test on boxes already made by contourBoxes, for callers that use the boxes again.
IgnoredContours dropNonOverlapping(const std::vector<BoundingBox>& subjectBoxes,
                                   const std::vector<BoundingBox>& clipBoxes, ClipOperation operation);

}  // namespace geomclip
