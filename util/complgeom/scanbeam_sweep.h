// The scan-beam sweep shared by the contour clip and the triangle-strip clip: edges, bounds, minima,
// beams, bundles, the inside/outside classes at boundaries and crossings; the output is left to a caller.
#pragma once

#include <cstdint>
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
  // Small fields as bytes: a clip holds one record per edge of both polygons (up to some 10^7).
  std::int8_t polygonType;
  std::int8_t bundle[2][2];  // [above, below][clip, subject]
  std::int8_t bundleSide[2];
  std::int8_t bundleState[2];
  OutputContour* output[2];  // [above, below]
  EdgeRecord* prev;
  EdgeRecord* next;
  EdgeRecord* succ;  // the edge above in the same bound
};

// Storage for the large arrays of one clip (edges): blocks of 2 MB and more are asked of the kernel in
// huge pages where it grants them, so filling hundreds of megabytes does not fault page by page.
template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n) noexcept;
  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const LargeBlockAllocator<U>&) const noexcept { return false; }
};
void* allocateLargeBlock(std::size_t bytes);
void releaseLargeBlock(void* block, std::size_t bytes) noexcept;
template <class T>
T* LargeBlockAllocator<T>::allocate(std::size_t n) {
  return static_cast<T*>(allocateLargeBlock(n * sizeof(T)));
}
template <class T>
void LargeBlockAllocator<T>::deallocate(T* p, std::size_t n) noexcept {
  releaseLargeBlock(p, n * sizeof(T));
}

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
