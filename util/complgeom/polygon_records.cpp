// Building, reading, writing and boxing the clipper's polygon records.
#include "polygon_records.h"

#include <cfloat>
#include <cstdio>
#include <istream>
#include <ostream>
#include <utility>

#include "clip_alloc.h"

namespace geomclip {

// Both vectors are emptied only when the polygon has contours; a polygon with none returns at
// once, and calling it twice is harmless.
void disposePolygon(ClipPolygon& polygon) {
  if (polygon.contourCount() <= 0) return;
  polygon.contours = {};
  polygon.holeFlags = {};
}

void disposeStripSet(StripSet& set) { set.strips = {}; }

// Takes its own copy of the contour's vertices and appends it with holeFlag as the last contour,
// so later edits to the caller's contour do not reach the polygon.
void appendContour(ClipPolygon& polygon, const Contour& contour, int holeFlag) {
  // Built aside and swapped in, so a failed request leaves the polygon as it was. The copy is taken
  // before the old vertex arrays move over: the contour may be one of the polygon's own.
  const std::size_t n = polygon.contours.size();
  std::vector<int> flags;
  // Room for n + 1 flags is requested inside allocating, so a refused request throws before the
  // polygon is touched.
  allocating("contour hole addition", [&] { flags.reserve(n + 1); });
  flags = polygon.holeFlags;
  flags.push_back(holeFlag);

  std::vector<Contour> contours;
  // With capacity for n + 1 reserved here, the pushes below only move vertex arrays.
  allocating("contour addition", [&] { contours.reserve(n + 1); });
  Contour copy;
  if (!contour.vertices.empty()) allocating("contour addition", [&] { copy.vertices = contour.vertices; });
  // Old vertex arrays are moved, not copied, so the copy on the line above is the only new vertex
  // storage the append needs.
  for (Contour& old : polygon.contours) contours.push_back(Contour{std::move(old.vertices)});
  contours.push_back(std::move(copy));

  // Nothing from here on requests memory: both moves commit the append together, and holeFlags
  // keeps one entry per contour.
  polygon.contours = std::move(contours);
  polygon.holeFlags = std::move(flags);
}

// Everything is read into a local polygon and moved in only at the end, so every early false
// leaves the caller's polygon as it was.
bool readPolygon(std::istream& in, bool readHoleFlags, ClipPolygon& polygon) {
  ClipPolygon read;
  int contourCount = 0;
  // An empty stream, text that is not a number, or a negative count all return false here; "-1" is
  // refused this way.
  if (!(in >> contourCount) || contourCount < 0) return false;
  for (int c = 0; c < contourCount; ++c) {
    int vertexCount = 0;
    int holeFlag = 0;
    if (!(in >> vertexCount) || vertexCount < 0) return false;
    // Without flags in the text, each contour gets hole flag 0.
    if (readHoleFlags && !(in >> holeFlag)) return false;
    // Grown as the numbers arrive: a count in damaged text must not decide how much is reserved.
    Contour contour;
    for (int v = 0; v < vertexCount; ++v) {
      Vertex vertex;
      if (!(in >> vertex.x >> vertex.y)) return false;
      allocating("vertex creation", [&] { contour.vertices.push_back(vertex); });
    }
    // If the contour push below throws after this flag push, the exception leaves only the local
    // polygon changed.
    allocating("hole flag array creation", [&] { read.holeFlags.push_back(holeFlag); });
    allocating("contour creation", [&] { read.contours.push_back(std::move(contour)); });
  }
  polygon = std::move(read);
  return true;
}

// Expects holeFlags to hold an entry for every contour whenever writeHoleFlags is set.
void writePolygon(std::ostream& out, bool writeHoleFlags, const ClipPolygon& polygon) {
  out << polygon.contourCount() << '\n';
  // In fixed notation a double has at most DBL_MAX_10_EXP + 1 integer digits. With a sign column,
  // a point and 15 decimals, each field is under DBL_MAX_10_EXP + 40 characters, so two fields, a
  // blank and a newline fit.
  char line[2 * (DBL_MAX_10_EXP + 40)];
  for (int c = 0; c < polygon.contourCount(); ++c) {
    const Contour& contour = polygon.contours[c];
    out << contour.vertexCount() << '\n';
    if (writeHoleFlags) out << polygon.holeFlags[c] << '\n';
    for (const Vertex& v : contour.vertices) {
      // Fifteen fixed decimals: 1e-3 becomes " 0.001000000000000", and anything below 5e-16 in
      // magnitude is written as zero. Reading the text back is therefore exact only to within
      // about 5e-16.
      std::snprintf(line, sizeof line, "% .*f % .*f\n", 15, v.x, 15, v.y);
      out << line;
    }
  }
}

// Returns one box per contour. An empty contour keeps its starting box, whose xmin (DBL_MAX) lies
// above its xmax (-DBL_MAX), so it meets no box of ordinary coordinates.
std::vector<BoundingBox> contourBoxes(const ClipPolygon& polygon) {
  std::vector<BoundingBox> boxes;
  if (polygon.contourCount() > 0) {
    allocating("Bounding box creation", [&] { boxes.resize(polygon.contours.size()); });
  }
  for (std::size_t c = 0; c < boxes.size(); ++c) {
    BoundingBox box{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const Vertex& v : polygon.contours[c].vertices) {
      if (v.x < box.xmin) box.xmin = v.x;
      if (v.y < box.ymin) box.ymin = v.y;
      if (v.x > box.xmax) box.xmax = v.x;
      if (v.y > box.ymax) box.ymax = v.y;
    }
    boxes[c] = box;
  }
  return boxes;
}

namespace {
// Boxes count as overlapping unless a gap of more than kTolerance separates them on some axis. A
// gap of 0 or 1e-17 overlaps; a gap of 1e-10 does not.
bool boxesOverlap(const BoundingBox& s, const BoundingBox& c) {
  return !(c.xmin - s.xmax > kTolerance || s.xmin - c.xmax > kTolerance || c.ymin - s.ymax > kTolerance ||
           s.ymin - c.ymax > kTolerance);
}
}  // namespace

IgnoredContours dropNonOverlapping(const ClipPolygon& subject, const ClipPolygon& clip, ClipOperation operation) {
  return dropNonOverlapping(contourBoxes(subject), contourBoxes(clip), operation);
}

// Compares every subject box with every clip box, but keeps only two flag vectors the size of the
// inputs.
IgnoredContours dropNonOverlapping(const std::vector<BoundingBox>& subjectBoxes,
                                   const std::vector<BoundingBox>& clipBoxes, ClipOperation operation) {

  // Two "meets anything" vectors give the same answer as a full subject-by-clip table without its size.
  std::vector<char> subjectMeets;
  std::vector<char> clipMeets;
  allocating("overlap table creation", [&] {
    subjectMeets.assign(subjectBoxes.size(), 0);
    clipMeets.assign(clipBoxes.size(), 0);
  });
  for (std::size_t s = 0; s < subjectBoxes.size(); ++s) {
    for (std::size_t c = 0; c < clipBoxes.size(); ++c) {
      if (boxesOverlap(subjectBoxes[s], clipBoxes[c])) {
        subjectMeets[s] = 1;
        clipMeets[c] = 1;
      }
    }
  }

  IgnoredContours ignored;
  allocating("overlap table creation", [&] {
    ignored.subject.assign(subjectBoxes.size(), 0);
    ignored.clip.assign(clipBoxes.size(), 0);
  });
  for (std::size_t c = 0; c < clipBoxes.size(); ++c) ignored.clip[c] = !clipMeets[c];
  // For Difference or any other operation, every subject flag stays 0.
  if (operation == ClipOperation::Intersection) {
    for (std::size_t s = 0; s < subjectBoxes.size(); ++s) ignored.subject[s] = !subjectMeets[s];
  }
  return ignored;
}

}  // namespace geomclip
