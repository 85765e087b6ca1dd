// The scan-beam sweep shared by the contour clip and the triangle-strip clip: edges, bounds, minima,
// beams, bundles, the inside/outside classes at boundaries and crossings; the output is left to a caller.
#pragma once

#include <deque>

#include "polygon_records.h"

namespace geomclip::sweep {

// Index of the [above, below] pairs.
enum : int { kAbove = 0, kBelow = 1 };
// Index of the per-polygon pairs: the clip polygon first.
enum : int { kClip = 0, kSubject = 1 };
enum : int { kUnbundled = 0, kBundleHead = 1, kBundleTail = 2 };

struct OutputVertex {
  double x;
  double y;
  OutputVertex* next;  // towards the right end of the chain
};

// One output contour under construction, or for the strip clip one strip: then active counts its
// vertices, left and right head two separate chains that grow at their tails, and hole and proxy
// are unused.
struct OutputContour {
  int active;
  int hole;
  OutputVertex* left;
  OutputVertex* right;
  OutputContour* next;
  // The record that now holds this one's vertices, or one nearer to it: joins link records as a
  // union-find forest, followed (and shortened) to its root by every vertex operation.
  OutputContour* proxy;
  OutputVertex* leftTail;   // strips only: tails of the two chains, so adding a vertex is O(1)
  OutputVertex* rightTail;
};

struct EdgeRecord {
  Vertex bottom;
  Vertex top;
  double xBottom;
  double xTop;
  double slope;  // change of x per unit rise
  int polygonType;
  int bundle[2][2];  // [above, below][clip, subject]
  int bundleSide[2];
  int bundleState[2];
  OutputContour* output[2];  // [above, below]
  EdgeRecord* prev;
  EdgeRecord* next;
  EdgeRecord* succ;  // the edge above in the same bound
};

// Owns every output contour and vertex of one run; all are released together with the store.
class OutputStore {
 public:
  OutputContour* newContour(const char* context);
  OutputVertex* newVertex(double x, double y, const char* context);

 private:
  std::deque<OutputContour> contours_;
  std::deque<OutputVertex> vertices_;
};

// What the sweep asks of its output: one call per contributing edge at a beam boundary and one per
// classed crossing inside a beam.
class SweepActions {
 public:
  virtual ~SweepActions() = default;
  virtual void startBoundary() {}
  virtual void atBoundary(EdgeRecord& edge, int quadrantClass, double yb) = 0;
  virtual void atCrossing(EdgeRecord& e0, EdgeRecord& e1, int quadrantClass, double ix, double iy) = 0;
};

// Sweeps subject and clip from the lowest to the highest y, calling actions on the way. Returns false,
// without any call, when the outcome is empty from the start: a trivial case, an unknown operation, or
// no edge at all. The polygons are only read.
bool runSweep(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip, SweepActions& actions);

}  // namespace geomclip::sweep
