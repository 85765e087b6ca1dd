// The y range an intersection's sweep needs: from just below where the later polygon starts to just
// above where the earlier one ends, and the checks that make a sweep of that range alone give the
// same contours as a sweep of everything.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "polygon_records.h"

namespace geomclip::sweep {

// An intersection has no inside below the start or above the end of either polygon, so its sweep
// can begin just below the later start and stop just above the earlier end. Such a band is only
// used when nothing below it can make the full sweep's state differ from the one the restricted
// sweep sets up at its bottom: every coordinate finite, no vertex close to either end, and no two
// vertex y below the band within the tolerance of each other without being equal (acceptsVertex and
// hasNearTies, checked while the edges are built).
struct SweepBand {
  bool restricted = false;
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  double lowestY = 0.0;  // lowest vertex of both polygons, known once both are scanned
  double window = 0.0;   // how near a vertex may come to either end

  bool acceptsVertex(const Vertex& v) const {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.y - low) > window &&
           std::fabs(v.y - high) > window;
  }
  // Below this magnitude two doubles can be within the tolerance without being equal.
  static bool mayNearTie(double y) { return std::fabs(y) <= 2.0; }
};

// The band around one polygon of an intersection, from its contour boxes: the intersection lies
// within it, and that polygon lies wholly inside it. Unrestricted when a box is not finite.
// Taken from the polygon with fewer vertices, so the other one's boxes can be made on the way
// through its vertices (see summarizeVertices).
SweepBand bandAround(const std::vector<BoundingBox>& boxes);

// Box of a run of vertices and whether all are finite, in one pass that handles x and y together.
struct VertexSummary {
  BoundingBox box;
  bool finite;
};
VertexSummary summarizeVertices(const Vertex* v, std::size_t count);

// Whether any two of these values are within the tolerance without being equal (sorts them).
bool hasNearTies(std::vector<double>& values);

#ifdef GEOMCLIP_TEST_HOOKS
namespace testing {
// Turns the band off (every intersection sweeps everything) or on again; per thread.
void useBands(bool on);
bool bandsInUse();
// Intersections this thread has swept within a restricted band so far.
long bandedSweeps();
void countBandedSweep();
}  // namespace testing
#endif

}  // namespace geomclip::sweep
