// The scan-beam sweep: builds bounds and beams from both polygons and walks them bottom to top,
// classing the quadrants around every boundary point and every edge crossing.
//
// Sizes it meets: polygons of 10^3 to 10^6 vertices whose outlines come as long y-monotone runs
// (tracts, buffers, grid cells), with a handful of active edges per beam, and combs or stars with
// up to n/2 active edges and as many crossings in one beam. Every structure is therefore sorted
// once or walked once per beam: the beam and minima levels are sorted (sweep_order), the bounds of
// a minimum are merged into the active list in one walk, each beam's crossings are sorted once,
// and output contours are joined through a union-find forest (clip_polygons).
#include "scanbeam_sweep.h"

#include <sys/mman.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip_alloc.h"
#include "sweep_band.h"
#include "sweep_order.h"

namespace geomclip::sweep {

namespace {

bool exceeds(double a, double b) { return a - b > kTolerance; }
bool equals(double a, double b) { return std::fabs(a - b) <= kTolerance; }
bool differs(double a, double b) { return std::fabs(a - b) > kTolerance; }

// Horizontal state after an edge, by [current state][(exists - 1) * 2 + updated parity].
constexpr int kNextHorizontalState[3][6] = {
    {1, 2, 2, 1, 0, 0},
    {0, 0, 0, 0, 2, 2},
    {0, 0, 0, 0, 1, 1},
};

struct CrossingRecord {
  EdgeRecord* edges[2];  // left below the crossing, right below it
  Vertex point;          // y relative to the bottom of the beam
};

struct SortedEdgeRecord {
  EdgeRecord* edge;
  double xBottom;
  double xTop;
  double slope;
  int prev;  // index of the next entry in the scratch list, -1 at its end
};

int combine(ClipOperation operation, int clipState, int subjectState) {
  switch (operation) {
    case ClipOperation::Intersection:
    case ClipOperation::Difference:
      return clipState & subjectState;
    case ClipOperation::ExclusiveOr:
      return clipState ^ subjectState;
    case ClipOperation::Union:
      return clipState | subjectState;
  }
  return 0;
}

// Working state of one sweep; everything it obtains is released with it.
class SweepRun {
 public:
  SweepRun(ClipOperation operation, SweepActions& actions) : operation_(operation), actions_(actions) {}

  // Edges, bounds, minima and beams of both polygons, for a sweep over everything.
  void build(const ClipPolygon& subject, const ClipPolygon& clip, const IgnoredContours& ignored);
  // The same within the band around one polygon (the source, with its contour boxes). Empty when
  // the outcome is empty without a sweep; Abandoned when the band is not safe for these polygons,
  // and the run must then be built again from scratch with build().
  enum class BandBuild { Built, Empty, Abandoned };
  BandBuild buildBanded(const ClipPolygon& subject, const ClipPolygon& clip, bool sourceIsClip,
                        const std::vector<BoundingBox>& sourceBoxes, const SweepBand& band);
  bool hasMinima() const { return !minimaLevels_.empty(); }
  void sweep();

 private:
  // One bound of a polygon as the build finds it: its minimum at kept vertex i of a contour, its
  // direction through the kept vertices, and its number of edges.
  struct BoundPart {
    std::size_t contour;  // into contours_
    std::size_t i;
    int direction;
    std::size_t count;
  };
  struct KeptContour {
    const Vertex* vertices;
    std::size_t begin;  // into keptIndex_ and keptY_
    std::size_t count;
  };
  void keepVertices(const std::vector<Vertex>& vertices);
  void findBounds(std::size_t contour);
  void keepPolygon(const ClipPolygon& polygon, const std::vector<char>& ignored);
  void buildPolygonEdges(std::size_t firstContour, std::size_t endContour, int type);
  void levelKeptVertices();
  struct EdgeRun;
  bool scanBandContour(const std::vector<Vertex>& v, std::size_t contourIndex, BoundingBox& box,
                       std::vector<EdgeRun>& runs);
  void buildBandEdges(std::vector<EdgeRun>& runs, int type);
  bool finishBandBuild();
  void orderMinima();
  bool enterBand();

  void insertBounds(std::size_t level);
  void formBundles(double yb);
  void classifyBoundary(double yb);
  void endEdges(double yb, double yt);
  void collectCrossings(double dy);
  void sortEdgeWithCrossings(EdgeRecord* edge, double dy);
  void orderCrossings();
  void processCrossings(double yb);
  void takeCrossing(const CrossingRecord& crossing, double yb);
  static bool adjacent(const EdgeRecord* e0, const EdgeRecord* e1);
  void moveBeforeBundle(EdgeRecord* e0, EdgeRecord* e1);
  void prepareNextBeam(double yt);

  ClipOperation operation_;
  SweepActions& actions_;
  SweepBand band_;

  // Build scratch: kept vertices of the polygon being built, its bounds, and what every bound gives.
  std::vector<std::uint32_t> keptIndex_;
  std::vector<double> keptY_;
  std::vector<double> keptLevel_;  // where the beams hold near ties: the beam each kept vertex lies on
  std::vector<KeptContour> contours_;
  std::vector<BoundPart> bounds_;
  std::vector<double> smallBelow_;  // restricted band: vertex y below it that could be near ties
  // Restricted band: runs of edges, each the part of one bound that lies in the band.
  struct EdgeRun {
    const Vertex* vertices;
    std::size_t n;        // the contour's vertex count
    std::size_t start;    // first edge (vertex start to start + 1), in contour order
    std::size_t length;
    int direction;        // +1 rising along the contour, -1 falling
    bool minimum;         // the run starts its bound, at a vertex inside the band
    std::size_t contour;  // for the order in which bounds are built
  };
  std::vector<EdgeRun> runs_[2];  // by polygon type
  std::vector<double> beamArrivals_;
  std::vector<EdgeRecord*> minimaArrivals_;  // first edge of each bound, in the order bounds are built
  std::vector<double> minimaY_;              // ... and, where vertices were levelled, its minimum's level
  std::vector<EdgeRecord*> entering_;        // restricted band: edges already under way at its bottom

  // By polygon type; sized once, so edge pointers stay valid.
  std::vector<EdgeRecord, LargeBlockAllocator<EdgeRecord>> edges_[2];
  std::vector<double> beams_;
  std::vector<double> minimaLevels_;
  std::vector<std::size_t> levelStart_;  // bounds of level l are levelBounds_[levelStart_[l] ..]
  std::vector<EdgeRecord*> levelBounds_;

  EdgeRecord* active_ = nullptr;
  std::vector<CrossingRecord> found_;      // a beam's crossings in the order found
  std::vector<CrossingRecord> crossings_;  // ... and in the order they are taken
  std::vector<TolerantKey> crossingKeys_;
  std::vector<std::uint32_t> crossingOrder_;
  std::vector<std::size_t> waiting_;  // crossings whose edges do not stand side by side yet
  std::vector<SortedEdgeRecord> sorted_;
  int sortedHead_ = -1;
  int parity_[2] = {0, 0};
};

// ---------------------------------------------------------------------------------------------
// Edges, bounds, minima and beams

// Kept vertices of a contour: those whose y differs from a neighbour's; their y are the beam values.
void SweepRun::keepVertices(const std::vector<Vertex>& v) {
  const std::size_t n = v.size();
  const std::size_t begin = keptIndex_.size();
  allocating("edge table creation", [&] {
    keptIndex_.reserve(begin + n);
    keptY_.reserve(begin + n);
  });
  double before = v[n - 1].y;
  for (std::size_t i = 0; i < n; ++i) {
    const double y = v[i].y;
    const double after = v[i + 1 == n ? 0 : i + 1].y;
    if (differs(before, y) || differs(after, y)) {
      keptIndex_.push_back(static_cast<std::uint32_t>(i));
      keptY_.push_back(y);
      allocating("scanbeam tree insertion", [&] { beamArrivals_.push_back(y); });
    }
    before = y;
  }
  if (keptIndex_.size() > begin) {
    allocating("edge table creation", [&] {
      contours_.push_back(KeptContour{v.data(), begin, keptIndex_.size() - begin});
    });
  }
}

// The bounds of one contour: its forward bounds in the order of their minima, then its reverse
// bounds. A forward bound rises from a kept vertex not higher than the one before it through the
// following kept vertices while each rises over the last; a reverse bound does the same backwards.
// Each rising step belongs to one bound at most, so finding them all is one pass.
void SweepRun::findBounds(std::size_t contour) {
  const KeptContour& kc = contours_[contour];
  const std::size_t m = kc.count;
  const double* y = (keptLevel_.empty() ? keptY_ : keptLevel_).data() + kc.begin;
  const auto following = [m](std::size_t k, int direction) {
    return direction > 0 ? (k + 1 == m ? 0 : k + 1) : (k == 0 ? m - 1 : k - 1);
  };
  for (int direction : {1, -1}) {
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t before = following(i, -1);
      const std::size_t after = following(i, 1);
      const bool minimum = direction > 0 ? (y[i] - y[before] <= kTolerance && y[after] - y[i] > kTolerance)
                                         : (y[before] - y[i] > kTolerance && y[i] - y[after] <= kTolerance);
      if (!minimum) continue;
      // A bound cannot rise all the way round; the cap only keeps the walk finite.
      std::size_t count = 1;
      for (std::size_t k = following(i, direction); count < m && y[following(k, direction)] - y[k] > kTolerance;
           k = following(k, direction)) {
        ++count;
      }
      allocating("edge table creation", [&] { bounds_.push_back(BoundPart{contour, i, direction, count}); });
    }
  }
}

// One contour in a restricted band. Its vertices are finite and a vertex whose y is level with both
// neighbours' equals them (else the band is given up), so every rising or falling step between kept
// vertices is one edge of the contour: a bound is a run of rising (or falling) edges, and only the
// runs of edges that reach into the band matter. One pass that also makes the contour's box; blocks
// of vertices wholly below or above the band (most of a large tract against a small cell) are passed
// over after one summary of the block.
bool SweepRun::scanBandContour(const std::vector<Vertex>& v, std::size_t contourIndex, BoundingBox& box,
                               std::vector<EdgeRun>& runs) {
  constexpr std::size_t kBlock = 32;
  const std::size_t n = v.size();
  const double low = band_.low;
  const double high = band_.high;
  const std::size_t firstRun = runs.size();
  EdgeRun* open = nullptr;
  box = BoundingBox{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (std::size_t blockStart = 0; blockStart < n; blockStart += kBlock) {
    const std::size_t blockEnd = std::min(n, blockStart + kBlock);
    const VertexSummary summary = summarizeVertices(v.data() + blockStart, blockEnd - blockStart);
    if (!summary.finite) return false;
    box.xmin = std::min(box.xmin, summary.box.xmin);
    box.ymin = std::min(box.ymin, summary.box.ymin);
    box.xmax = std::max(box.xmax, summary.box.xmax);
    box.ymax = std::max(box.ymax, summary.box.ymax);
    const double following = v[blockEnd == n ? 0 : blockEnd].y;  // the block's last edge ends there
    const bool below = summary.box.ymax < low - band_.window && following < low;
    const bool above = summary.box.ymin > high + band_.window && following > high;
    if (below || above) {
      open = nullptr;
      if (below && summary.box.ymax >= -2.0 && summary.box.ymin <= 2.0) {
        for (std::size_t i = blockStart; i < blockEnd; ++i) {
          if (SweepBand::mayNearTie(v[i].y)) allocating("sbt creation", [&] { smallBelow_.push_back(v[i].y); });
        }
      }
      continue;
    }
    for (std::size_t i = blockStart; i < blockEnd; ++i) {
      const Vertex& a = v[i];
      const Vertex& b = v[i + 1 == n ? 0 : i + 1];
      if (!band_.acceptsVertex(a)) return false;
      if (a.y < low) {
        if (SweepBand::mayNearTie(a.y)) allocating("sbt creation", [&] { smallBelow_.push_back(a.y); });
        if (b.y < low) {
          open = nullptr;
          continue;
        }
      } else if (a.y > high) {
        if (b.y > high) {
          open = nullptr;
          continue;
        }
      } else {
        const double before = v[i == 0 ? n - 1 : i - 1].y;
        if (differs(before, a.y) || differs(b.y, a.y)) {
          allocating("scanbeam tree insertion", [&] { beamArrivals_.push_back(a.y); });
        } else if (before != a.y || b.y != a.y) {
          return false;  // a chain of level but unequal values: the general build decides
        }
      }
      const int direction = b.y - a.y > kTolerance ? 1 : (a.y - b.y > kTolerance ? -1 : 0);
      if (direction == 0) {
        open = nullptr;
        continue;
      }
      if (open && open->direction == direction && open->start + open->length == i) {
        ++open->length;
        continue;
      }
      allocating("edge table creation", [&] { runs.push_back(EdgeRun{v.data(), n, i, 1, direction, false, contourIndex}); });
      open = &runs.back();
    }
  }
  // A run that ends with the contour's last edge goes on into one that starts with its first.
  if (runs.size() > firstRun + 1) {
    EdgeRun& last = runs.back();
    EdgeRun& first = runs[firstRun];
    if (last.start + last.length == n && first.start == 0 && first.direction == last.direction) {
      last.length += first.length;
      first.length = 0;
    }
  }
  return true;
}

// The edges of a polygon's runs, bound by bound in the order the general build makes them: per
// contour its forward bounds by minimum, then its reverse bounds.
void SweepRun::buildBandEdges(std::vector<EdgeRun>& runs, int type) {
  // The vertex a run climbs from: its bound's minimum, or where the bound comes up into the band.
  const auto minimumVertex = [](const EdgeRun& r) {
    return r.direction > 0 ? r.start : (r.start + r.length) % r.n;
  };
  std::size_t total = 0;
  for (EdgeRun& run : runs) {
    total += run.length;
    if (run.length == 0) continue;
    run.minimum = !(run.vertices[minimumVertex(run)].y < band_.low);
  }
  if (total == 0) return;
  // The minimum vertex's place in its contour orders the bounds of one direction.
  const auto boundOrder = [&](const EdgeRun& a, const EdgeRun& b) {
    if (a.contour != b.contour) return a.contour < b.contour;
    if (a.direction != b.direction) return a.direction > b.direction;
    return minimumVertex(a) < minimumVertex(b);
  };
  // Runs come contour by contour in the order of their first edges: parting them by direction
  // nearly always leaves them in order.
  std::stable_partition(runs.begin(), runs.end(), [](const EdgeRun& r) { return r.direction > 0; });
  if (!std::is_sorted(runs.begin(), runs.end(), boundOrder)) std::stable_sort(runs.begin(), runs.end(), boundOrder);

  auto& edges = edges_[type];
  allocating("edge table creation", [&] { edges.assign(total, EdgeRecord{}); });
  std::size_t nextEdge = 0;
  for (const EdgeRun& run : runs) {
    if (run.length == 0) continue;
    EdgeRecord* bound = &edges[nextEdge];
    for (std::size_t t = 0; t < run.length; ++t) {
      // The bound climbs: along the contour for a rising run, against it for a falling one.
      const std::size_t edge = (run.direction > 0 ? run.start + t : run.start + run.length - 1 - t) % run.n;
      const std::size_t next = edge + 1 == run.n ? 0 : edge + 1;
      EdgeRecord& e = edges[nextEdge++];
      e.bottom = run.vertices[run.direction > 0 ? edge : next];
      e.top = run.vertices[run.direction > 0 ? next : edge];
      e.xBottom = e.bottom.x;
      e.slope = (e.top.x - e.bottom.x) / (e.top.y - e.bottom.y);
      e.polygonType = static_cast<std::int8_t>(type);
      e.succ = t + 1 < run.length ? &e + 1 : nullptr;
      // Bundle sides stay 0: bands are only taken for intersections.
    }
    if (run.minimum) {
      allocating("LMT insertion", [&] { minimaArrivals_.push_back(bound); });
    } else {
      allocating("LMT insertion", [&] { entering_.push_back(bound); });
    }
  }
}

void SweepRun::keepPolygon(const ClipPolygon& polygon, const std::vector<char>& ignored) {
  for (std::size_t c = 0; c < polygon.contours.size(); ++c) {
    if (c < ignored.size() && ignored[c]) continue;
    const std::vector<Vertex>& v = polygon.contours[c].vertices;
    if (!v.empty()) keepVertices(v);
  }
}

// The bounds and edges of one polygon's kept contours: each kept vertex at its y in keptY_, its
// bounds found on keptLevel_ where the beams hold near ties.
void SweepRun::buildPolygonEdges(std::size_t firstContour, std::size_t endContour, int type) {
  bounds_.clear();
  for (std::size_t c = firstContour; c < endContour; ++c) findBounds(c);

  std::size_t total = 0;
  for (const BoundPart& b : bounds_) total += b.count;
  if (total == 0) return;
  auto& edges = edges_[type];
  allocating("edge table creation", [&] { edges.assign(total, EdgeRecord{}); });

  std::size_t nextEdge = 0;
  for (const BoundPart& b : bounds_) {
    const KeptContour& kc = contours_[b.contour];
    const std::size_t m = kc.count;
    const std::uint32_t* index = keptIndex_.data() + kc.begin;
    const double* y = keptY_.data() + kc.begin;
    const double* level = (keptLevel_.empty() ? keptY_ : keptLevel_).data() + kc.begin;
    const std::ptrdiff_t signedM = static_cast<std::ptrdiff_t>(m);
    std::ptrdiff_t k = static_cast<std::ptrdiff_t>(b.i);
    EdgeRecord* bound = &edges[nextEdge];
    for (std::size_t t = 0; t < b.count; ++t) {
      std::ptrdiff_t top = k + b.direction;
      if (top == signedM) top = 0;
      if (top < 0) top = signedM - 1;
      EdgeRecord& e = edges[nextEdge++];
      e.bottom = Vertex{kc.vertices[index[k]].x, y[k]};
      e.top = Vertex{kc.vertices[index[top]].x, y[top]};
      e.xBottom = e.bottom.x;
      // Two ends on different beams are more than the tolerance apart as levels, not always as
      // they lie: the rise is then taken between the levels, which bounds the slope as elsewhere.
      const double rise = e.top.y - e.bottom.y;
      e.slope = (e.top.x - e.bottom.x) / (rise > kTolerance ? rise : level[top] - level[k]);
      e.polygonType = static_cast<std::int8_t>(type);
      e.succ = t + 1 < b.count ? &e + 1 : nullptr;
      e.bundleSide[kClip] = operation_ == ClipOperation::Difference ? 1 : 0;
      e.bundleSide[kSubject] = 0;
      k = top;
    }
    allocating("LMT insertion", [&] {
      minimaArrivals_.push_back(bound);
      if (!keptLevel_.empty()) minimaY_.push_back(level[b.i]);
    });
  }
}

// Where two kept vertex y lie within the tolerance of each other without being equal, a y can be
// level with a beam and still more than the tolerance away from a neighbour level with the same
// beam: an edge between them would rise without spanning a beam, and the bound above it would never
// be entered. The bounds are then found on the levels of the vertices (each the nearest beam, which
// keeps their order), so that a bound rises exactly where its vertices lie on different beams. A
// vertex keeps its own y unless it is level with two beams; then it takes the nearest.
void SweepRun::levelKeptVertices() {
  allocating("edge table creation", [&] { keptLevel_.resize(keptY_.size()); });
  for (std::size_t i = 0; i < keptY_.size(); ++i) {
    const double y = keptY_[i];
    const auto above = std::lower_bound(beams_.begin(), beams_.end(), y);
    const bool hasAbove = above != beams_.end();
    const bool hasBelow = above != beams_.begin();
    const bool lower = hasBelow && (!hasAbove || y - *(above - 1) <= *above - y);
    keptLevel_[i] = lower ? *(above - 1) : *above;
    const bool twoLevels = hasAbove && hasBelow && equals(*(above - 1), y) && equals(*above, y);
    if (twoLevels) keptY_[i] = keptLevel_[i];
  }
}

// Groups the bounds by minimum level and orders each level's bounds by bottom x, then slope.
void SweepRun::orderMinima() {
  std::vector<double> ys;
  std::vector<std::uint32_t> levelOf;
  allocating("LMT insertion", [&] { ys.resize(minimaArrivals_.size()); });
  for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = minimaY_.empty() ? minimaArrivals_[i]->bottom.y : minimaY_[i];
  minimaLevels(ys, minimaLevels_, levelOf);

  allocating("LMT insertion", [&] {
    levelStart_.assign(minimaLevels_.size() + 1, 0);
    levelBounds_.resize(minimaArrivals_.size());
  });
  for (std::uint32_t l : levelOf) ++levelStart_[l + 1];
  for (std::size_t l = 1; l < levelStart_.size(); ++l) levelStart_[l] += levelStart_[l - 1];
  std::vector<std::size_t> fill(levelStart_.begin(), levelStart_.end() - 1);
  for (std::size_t i = 0; i < minimaArrivals_.size(); ++i) levelBounds_[fill[levelOf[i]]++] = minimaArrivals_[i];

  std::vector<TolerantKey> keys;
  std::vector<std::uint32_t> order;
  std::vector<EdgeRecord*> placed;
  for (std::size_t l = 0; l < minimaLevels_.size(); ++l) {
    const std::size_t begin = levelStart_[l];
    const std::size_t count = levelStart_[l + 1] - begin;
    if (count < 2) continue;
    keys.clear();
    for (std::size_t k = 0; k < count; ++k) {
      const EdgeRecord* b = levelBounds_[begin + k];
      keys.push_back(TolerantKey{b->bottom.x, b->slope});
    }
    tolerantInsertionOrder(keys, order);
    placed.clear();
    for (std::uint32_t k : order) placed.push_back(levelBounds_[begin + k]);
    std::copy(placed.begin(), placed.end(), levelBounds_.begin() + static_cast<std::ptrdiff_t>(begin));
  }
}

// Sets up the active list at the band's first boundary E as the full sweep would have it: the edges
// under way there, ordered by x at E. Two edges that meet at E came from below in the order of their
// slopes, the steeper rightward one on the left. Returns false where that order is not certain:
// edges that meet at E without sharing their top, or two edges so nearly parallel that the full
// sweep may have treated them as coinciding somewhere below.
bool SweepRun::enterBand() {
  if (entering_.empty()) return true;
  if (beams_.empty()) return false;
  const double e = beams_.front();
  struct Entry {
    EdgeRecord* edge;
    double x;
  };
  std::vector<Entry> entries;
  allocating("edge table creation", [&] { entries.reserve(entering_.size()); });
  for (EdgeRecord* edge : entering_) {
    const double x = equals(edge->top.y, e) ? edge->top.x : edge->bottom.x + (e - edge->bottom.y) * edge->slope;
    entries.push_back(Entry{edge, x});
  }
  // Merge sort: the entries come in long runs (a comb's teeth, right to left), where a quicksort's
  // pivots go wrong.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.x != b.x) return a.x < b.x;
    return a.edge->slope > b.edge->slope;
  });

  const double height = std::max(1.0, e - band_.lowestY);
  const double parallelWindow = kTolerance * (height + 2.0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size() && entries[j].x - entries[i].x <= parallelWindow; ++j) {
      const EdgeRecord* a = entries[i].edge;
      const EdgeRecord* b = entries[j].edge;
      if (equals(a->slope, b->slope)) return false;
      if (entries[j].x - entries[i].x <= kTolerance) {
        const bool sameTop = a->top.x == b->top.x && a->top.y == b->top.y && equals(a->top.y, e);
        if (!sameTop) return false;
      }
    }
  }

  EdgeRecord* last = nullptr;
  for (const Entry& entry : entries) {
    EdgeRecord* edge = entry.edge;
    const int own = edge->polygonType;
    if (equals(edge->top.y, e) && edge->succ) {
      edge = edge->succ;  // it took its predecessor's place at the end of the beam below
    } else {
      edge->xBottom = entry.x;
    }
    edge->bundle[kBelow][own] = 1;
    edge->bundle[kBelow][!own] = 0;
    edge->bundleState[kBelow] = kUnbundled;
    edge->output[kBelow] = nullptr;
    edge->prev = last;
    edge->next = nullptr;
    if (last) {
      last->next = edge;
    } else {
      active_ = edge;
    }
    last = edge;
  }
  return true;
}

void SweepRun::build(const ClipPolygon& subject, const ClipPolygon& clip, const IgnoredContours& ignored) {
  // The kept vertices of both polygons make the beams before any bound is found, so that a bound
  // rises exactly where its vertices lie on different beams.
  if (subject.contourCount() > 0) keepPolygon(subject, ignored.subject);
  const std::size_t subjectContours = contours_.size();
  if (clip.contourCount() > 0) keepPolygon(clip, ignored.clip);
  bool nearTies = false;
  beams_ = beamLevels(beamArrivals_, nearTies);
  beamArrivals_ = {};
  if (nearTies) levelKeptVertices();
  buildPolygonEdges(0, subjectContours, kSubject);
  buildPolygonEdges(subjectContours, contours_.size(), kClip);
  keptIndex_ = {};
  keptY_ = {};
  keptLevel_ = {};
  contours_ = {};
  bounds_ = {};
  orderMinima();
  minimaArrivals_ = {};
  minimaY_ = {};
}

// Beams and minima of a restricted band and the active list at its bottom; false when the band
// turns out not to be safe.
bool SweepRun::finishBandBuild() {
  if (hasNearTies(smallBelow_)) return false;
  bool nearTies = false;
  beams_ = beamLevels(beamArrivals_, nearTies);
  beamArrivals_ = {};
  if (nearTies) return false;
  orderMinima();
  minimaArrivals_ = {};
  minimaY_ = {};
  return enterBand();
}

SweepRun::BandBuild SweepRun::buildBanded(const ClipPolygon& subject, const ClipPolygon& clip, bool sourceIsClip,
                                          const std::vector<BoundingBox>& sourceBoxes, const SweepBand& band) {
  band_ = band;
  const ClipPolygon& other = sourceIsClip ? subject : clip;
  const ClipPolygon& source = sourceIsClip ? clip : subject;
  const int otherType = sourceIsClip ? kSubject : kClip;
  const int sourceType = sourceIsClip ? kClip : kSubject;

  std::vector<BoundingBox> otherBoxes;
  allocating("Bounding box creation", [&] {
    otherBoxes.assign(other.contours.size(), BoundingBox{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX});
  });
  for (std::size_t c = 0; c < other.contours.size(); ++c) {
    const std::vector<Vertex>& v = other.contours[c].vertices;
    if (!v.empty() && !scanBandContour(v, c, otherBoxes[c], runs_[otherType])) return BandBuild::Abandoned;
  }
  // The overlap test of every intersection, on the boxes just made.
  const IgnoredContours ignored = sourceIsClip ? dropNonOverlapping(otherBoxes, sourceBoxes, ClipOperation::Intersection)
                                               : dropNonOverlapping(sourceBoxes, otherBoxes, ClipOperation::Intersection);
  const std::vector<char>& otherIgnored = sourceIsClip ? ignored.subject : ignored.clip;
  const std::vector<char>& sourceIgnored = sourceIsClip ? ignored.clip : ignored.subject;
  std::size_t otherKept = 0, otherLeftOut = 0;
  for (std::size_t c = 0; c < other.contours.size(); ++c) {
    if (other.contours[c].vertices.empty()) continue;
    ++(otherIgnored[c] ? otherLeftOut : otherKept);
  }
  if (otherKept == 0) return BandBuild::Empty;
  if (otherLeftOut > 0) return BandBuild::Abandoned;  // rare: several contours, some far away

  band_.lowestY = DBL_MAX;
  for (const BoundingBox& b : otherBoxes) band_.lowestY = std::min(band_.lowestY, b.ymin);
  for (std::size_t c = 0; c < source.contours.size(); ++c) {
    const std::vector<Vertex>& v = source.contours[c].vertices;
    if (v.empty() || (c < sourceIgnored.size() && sourceIgnored[c])) continue;
    BoundingBox box;
    if (!scanBandContour(v, c, box, runs_[sourceType])) return BandBuild::Abandoned;
    band_.lowestY = std::min(band_.lowestY, box.ymin);
  }
  buildBandEdges(runs_[kSubject], kSubject);
  buildBandEdges(runs_[kClip], kClip);
  runs_[kSubject] = {};
  runs_[kClip] = {};
  return finishBandBuild() ? BandBuild::Built : BandBuild::Abandoned;
}

// ---------------------------------------------------------------------------------------------
// The sweep

// Puts the bounds of one minimum level into the active list, each before the first active edge
// that stands right of it (by bottom x, then slope), ties after. A level's bounds come in that same
// order, so each one's walk can start where the previous one went in whenever the previous one's
// key is clearly not greater: everything before it was not greater than the previous one either.
void SweepRun::insertBounds(std::size_t level) {
  const EdgeRecord* previous = nullptr;
  for (std::size_t k = levelStart_[level]; k < levelStart_[level + 1]; ++k) {
    EdgeRecord* edge = levelBounds_[k];
    EdgeRecord* before = nullptr;
    EdgeRecord* at = active_;
    if (previous && ((edge->xBottom == previous->xBottom && edge->slope >= previous->slope) ||
                     edge->xBottom - previous->xBottom > 3 * kTolerance)) {
      before = const_cast<EdgeRecord*>(previous);
      at = previous->next;
    }
    while (at) {
      if (exceeds(at->xBottom, edge->xBottom) ||
          (equals(at->xBottom, edge->xBottom) && exceeds(at->slope, edge->slope))) {
        break;
      }
      before = at;
      at = at->next;
    }
    edge->prev = before;
    edge->next = at;
    if (at) at->prev = edge;
    if (before) {
      before->next = edge;
    } else {
      active_ = edge;
    }
    previous = edge;
  }
}

void SweepRun::formBundles(double yb) {
  for (EdgeRecord* e = active_; e; e = e->next) {
    const int own = e->polygonType;
    e->bundle[kAbove][own] = differs(e->top.y, yb) ? 1 : 0;
    e->bundle[kAbove][!own] = 0;
    e->bundleState[kAbove] = kUnbundled;
  }
  if (!active_) return;
  EdgeRecord* e0 = active_;
  for (EdgeRecord* e = active_->next; e; e = e->next) {
    const int own = e->polygonType;
    if (!e->bundle[kAbove][own]) continue;
    if (equals(e0->xBottom, e->xBottom) && equals(e0->slope, e->slope) && differs(e0->top.y, yb)) {
      e->bundle[kAbove][own] ^= e0->bundle[kAbove][own];
      e->bundle[kAbove][!own] = e0->bundle[kAbove][!own];
      e->bundleState[kAbove] = kBundleHead;
      e0->bundle[kAbove][kClip] = 0;
      e0->bundle[kAbove][kSubject] = 0;
      e0->bundleState[kAbove] = kBundleTail;
    }
    e0 = e;
  }
}

void SweepRun::classifyBoundary(double yb) {
  int horizontal[2] = {0, 0};
  for (EdgeRecord* e = active_; e; e = e->next) {
    int exists[2];
    for (int p : {kClip, kSubject}) exists[p] = e->bundle[kAbove][p] + 2 * e->bundle[kBelow][p];
    if (!exists[kClip] && !exists[kSubject]) continue;

    int h[2];
    int belowLeft[2], belowRight[2], aboveLeft[2], aboveRight[2];
    for (int p : {kClip, kSubject}) {
      e->bundleSide[p] = parity_[p];
      h[p] = horizontal[p] != 0 ? 1 : 0;
      belowLeft[p] = parity_[p] ^ h[p];
      belowRight[p] = parity_[p] ^ h[p] ^ e->bundle[kBelow][p];
      aboveLeft[p] = parity_[p];
      aboveRight[p] = parity_[p] ^ e->bundle[kAbove][p];
    }

    bool contributing = false;
    const bool both = exists[kClip] && exists[kSubject] && parity_[kClip] == parity_[kSubject];
    switch (operation_) {
      case ClipOperation::Intersection:
      case ClipOperation::Difference:
        contributing = (exists[kClip] && (parity_[kSubject] || h[kSubject])) ||
                       (exists[kSubject] && (parity_[kClip] || h[kClip])) || both;
        break;
      case ClipOperation::ExclusiveOr:
        contributing = exists[kClip] || exists[kSubject];
        break;
      case ClipOperation::Union:
        contributing = (exists[kClip] && (!parity_[kSubject] || h[kSubject])) ||
                       (exists[kSubject] && (!parity_[kClip] || h[kClip])) || both;
        break;
    }

    for (int p : {kClip, kSubject}) {
      parity_[p] ^= e->bundle[kAbove][p];
      if (exists[p]) horizontal[p] = kNextHorizontalState[horizontal[p]][(exists[p] - 1) * 2 + parity_[p]];
    }

    const int quadrantClass = combine(operation_, belowLeft[kClip], belowLeft[kSubject]) +
                              2 * combine(operation_, belowRight[kClip], belowRight[kSubject]) +
                              4 * combine(operation_, aboveLeft[kClip], aboveLeft[kSubject]) +
                              8 * combine(operation_, aboveRight[kClip], aboveRight[kSubject]);
    if (contributing) actions_.atBoundary(*e, quadrantClass, yb);
  }
}

void SweepRun::endEdges(double yb, double yt) {
  EdgeRecord* next = nullptr;
  for (EdgeRecord* e = active_; e; e = next) {
    next = e->next;
    if (equals(e->top.y, yb)) {
      EdgeRecord* before = e->prev;
      if (before) {
        before->next = e->next;
      } else {
        active_ = e->next;
      }
      if (e->next) e->next->prev = before;
      // A leaving bundle head hands its output to the tail beside it.
      if (e->bundleState[kBelow] == kBundleHead && before && before->bundleState[kBelow] == kBundleTail) {
        before->output[kBelow] = e->output[kBelow];
        before->bundleState[kBelow] = kUnbundled;
        if (before->prev && before->prev->bundleState[kBelow] == kBundleTail) before->bundleState[kBelow] = kBundleHead;
      }
    } else if (equals(e->top.y, yt)) {
      e->xTop = e->top.x;
    } else {
      e->xTop = e->bottom.x + (yt - e->bottom.y) * e->slope;
    }
  }
}

// Where the edges a (left at the bottom of the beam) and b (right there) cross, y relative to the
// bottom. For nearly parallel edges the division is ill-conditioned, and an edge's place in the
// active list may rest on a tie that its x values, a rounding apart, do not show; a point that falls
// outside the beam, or outside the x range that both edges span in it by more than the rounding of
// a point on an edge, is brought back into them, where the two edges do meet.
Vertex crossingPoint(double aBottom, double aTop, double bBottom, double bTop, double dy) {
  const double den = (aTop - aBottom) - (bTop - bBottom);
  const double r = (bBottom - aBottom) / den;
  Vertex point{aBottom + r * (aTop - aBottom), r * dy};
  if (!(r >= 0.0 && r <= 1.0)) point = r > 0.0 ? Vertex{aTop, dy} : Vertex{aBottom, 0.0};
  const double low = std::max(std::min(aBottom, aTop), std::min(bBottom, bTop));
  const double high = std::min(std::max(aBottom, aTop), std::max(bBottom, bTop));
  const double rounding = 4 * DBL_EPSILON * std::max(std::fabs(low), std::fabs(high));
  if (point.x < low - rounding || point.x > high + rounding) {
    point.x = low <= high ? std::min(std::max(point.x, low), high) : low + (high - low) / 2;
  }
  return point;
}

// The scratch list runs from the rightmost top x leftwards; an edge that passes an entry crosses it.
// Each walk passes only entries that cross the edge, so a beam costs its edges plus its crossings.
void SweepRun::sortEdgeWithCrossings(EdgeRecord* edge, double dy) {
  const double xBottom = edge->xBottom;
  const double xTop = edge->xTop;
  const double slope = edge->slope;
  int* link = &sortedHead_;
  while (*link >= 0) {
    const SortedEdgeRecord& s = sorted_[static_cast<std::size_t>(*link)];
    const double den = (s.xTop - s.xBottom) - (xTop - xBottom);
    if (s.xTop - xTop <= kTolerance || equals(s.slope, slope) || std::fabs(den) <= kTolerance) break;
    const Vertex point = crossingPoint(s.xBottom, s.xTop, xBottom, xTop, dy);
    allocating("IT insertion", [&] { found_.push_back(CrossingRecord{{s.edge, edge}, point}); });
    link = &sorted_[static_cast<std::size_t>(*link)].prev;
  }
  // Capacity was reserved for every active edge, so this neither reallocates nor invalidates link.
  sorted_.push_back(SortedEdgeRecord{edge, xBottom, xTop, slope, *link});
  *link = static_cast<int>(sorted_.size() - 1);
}

void SweepRun::collectCrossings(double dy) {
  found_.clear();
  sorted_.clear();
  sortedHead_ = -1;
  std::size_t activeCount = 0;
  for (EdgeRecord* e = active_; e; e = e->next) ++activeCount;
  allocating("ST insertion", [&] { sorted_.reserve(activeCount); });
  for (EdgeRecord* e = active_; e; e = e->next) {
    if (e->bundleState[kAbove] == kBundleHead || e->bundle[kAbove][kClip] || e->bundle[kAbove][kSubject]) {
      sortEdgeWithCrossings(e, dy);
    }
  }
  sorted_.clear();
  orderCrossings();
}

// A crossing goes before the first one found earlier whose y exceeds its own, otherwise after.
void SweepRun::orderCrossings() {
  crossings_.clear();
  if (found_.size() < 2) {
    crossings_.swap(found_);
    return;
  }
  crossingKeys_.clear();
  allocating("IT insertion", [&] {
    crossingKeys_.reserve(found_.size());
    for (const CrossingRecord& c : found_) crossingKeys_.push_back(TolerantKey{c.point.y, 0.0});
  });
  tolerantInsertionOrder(crossingKeys_, crossingOrder_);
  allocating("IT insertion", [&] {
    crossings_.reserve(found_.size());
    for (std::uint32_t i : crossingOrder_) crossings_.push_back(found_[i]);
  });
}

// Whether e1 stands next to e0 on its right, but for the tails of e1's bundle, which stand just left
// of their head: a crossing can only be taken then.
bool SweepRun::adjacent(const EdgeRecord* e0, const EdgeRecord* e1) {
  const EdgeRecord* e = e0->next;
  while (e && e != e1 && e->bundleState[kAbove] == kBundleTail) e = e->next;
  return e == e1;
}

// Moves the run from e0's successor up to e1 so that it stands just before e0's bundle.
void SweepRun::moveBeforeBundle(EdgeRecord* e0, EdgeRecord* e1) {
  EdgeRecord* start = e0;
  if (e0->bundleState[kAbove] == kBundleHead) {
    while (start->prev && start->prev->bundleState[kAbove] == kBundleTail) start = start->prev;
  }
  EdgeRecord* first = e0->next;
  EdgeRecord* after = e1->next;
  EdgeRecord* before = start->prev;

  e0->next = after;
  if (after) after->prev = e0;

  first->prev = before;
  if (before) {
    before->next = first;
  } else {
    active_ = first;
  }
  e1->next = start;
  start->prev = e1;
}

// The crossings are taken in order of height, each as it comes when its edges stand side by side.
// Heights computed for crossings of nearly parallel edges, or of three edges through one point, can
// come out in an order that no arrangement has; then the first later crossing whose edges do stand
// side by side goes first, and the waiting ones are taken as soon as their edges meet, the earliest
// first. One always can be: the crossings not yet taken are exactly the pairs whose order differs
// from the order the beam's top gives the edges. (Were none found, the rest would be passed over
// rather than corrupt the active list.) Usually nothing waits, and a beam costs its crossings.
void SweepRun::processCrossings(double yb) {
  waiting_.clear();
  for (std::size_t next = 0; next < crossings_.size(); ++next) {
    const CrossingRecord& crossing = crossings_[next];
    if (!adjacent(crossing.edges[0], crossing.edges[1])) {
      allocating("IT insertion", [&] { waiting_.push_back(next); });
      continue;
    }
    takeCrossing(crossing, yb);
    for (std::size_t w = 0; w < waiting_.size();) {
      const CrossingRecord& held = crossings_[waiting_[w]];
      if (!adjacent(held.edges[0], held.edges[1])) {
        ++w;
        continue;
      }
      takeCrossing(held, yb);
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(w));
      w = 0;
    }
  }
}

void SweepRun::takeCrossing(const CrossingRecord& crossing, double yb) {
  EdgeRecord* e0 = crossing.edges[0];
  EdgeRecord* e1 = crossing.edges[1];
  const double ix = crossing.point.x;
  const double iy = crossing.point.y + yb;

  const bool e0Above = e0->bundle[kAbove][kClip] || e0->bundle[kAbove][kSubject];
  const bool e1Above = e1->bundle[kAbove][kClip] || e1->bundle[kAbove][kSubject];
  if (e0Above && e1Above) {
    int below[2], right[2], left[2], above[2];
    for (int p : {kClip, kSubject}) {
      const int f0 = e0->bundle[kAbove][p];
      const int f1 = e1->bundle[kAbove][p];
      const int inside = (f0 && !e0->bundleSide[p]) || (f1 && e1->bundleSide[p]) ||
                         (!f0 && !f1 && e0->bundleSide[p] && e1->bundleSide[p]);
      below[p] = inside;
      right[p] = inside ^ f1;
      left[p] = inside ^ f0;
      above[p] = inside ^ f0 ^ f1;
    }
    const int quadrantClass = combine(operation_, below[kClip], below[kSubject]) +
                              2 * combine(operation_, right[kClip], right[kSubject]) +
                              4 * combine(operation_, left[kClip], left[kSubject]) +
                              8 * combine(operation_, above[kClip], above[kSubject]);
    actions_.atCrossing(*e0, *e1, quadrantClass, ix, iy);
  }

  for (int p : {kClip, kSubject}) {
    const int f0 = e0->bundle[kAbove][p];
    const int f1 = e1->bundle[kAbove][p];
    if (f0) e1->bundleSide[p] = !e1->bundleSide[p];
    if (f1) e0->bundleSide[p] = !e0->bundleSide[p];
  }
  moveBeforeBundle(e0, e1);
}

void SweepRun::prepareNextBeam(double yt) {
  EdgeRecord* next = nullptr;
  for (EdgeRecord* e = active_; e; e = next) {
    next = e->next;
    EdgeRecord* successor = e->succ;
    if (equals(e->top.y, yt) && successor) {
      successor->output[kBelow] = e->output[kAbove];
      successor->bundleState[kBelow] = e->bundleState[kAbove];
      successor->bundle[kBelow][kClip] = e->bundle[kAbove][kClip];
      successor->bundle[kBelow][kSubject] = e->bundle[kAbove][kSubject];
      successor->prev = e->prev;
      successor->next = e->next;
      if (e->prev) {
        e->prev->next = successor;
      } else {
        active_ = successor;
      }
      if (e->next) e->next->prev = successor;
    } else {
      e->output[kBelow] = e->output[kAbove];
      e->bundleState[kBelow] = e->bundleState[kAbove];
      e->bundle[kBelow][kClip] = e->bundle[kAbove][kClip];
      e->bundle[kBelow][kSubject] = e->bundle[kAbove][kSubject];
      e->xBottom = e->xTop;
    }
    e->output[kAbove] = nullptr;
  }
}

void SweepRun::sweep() {
  parity_[kClip] = operation_ == ClipOperation::Difference ? 1 : 0;
  parity_[kSubject] = 0;
  std::size_t nextLevel = 0;

  for (std::size_t b = 0; b < beams_.size(); ++b) {
    const double yb = beams_[b];
    const bool hasNext = b + 1 < beams_.size();
    // On the last boundary every edge ends; yt only matters for edges that go on.
    const double yt = hasNext ? beams_[b + 1] : yb;
    const double dy = yt - yb;

    // At most one minimum level per beam, and only the next one in order.
    if (nextLevel < minimaLevels_.size() && equals(minimaLevels_[nextLevel], yb)) insertBounds(nextLevel++);

    actions_.startBoundary();
    formBundles(yb);
    classifyBoundary(yb);
    endEdges(yb, yt);
    if (!hasNext) break;
    collectCrossings(dy);
    processCrossings(yb);
    prepareNextBeam(yt);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Large blocks, output store and entry point

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* allocateLargeBlock(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = ::operator new(rounded, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
  madvise(block, rounded, MADV_HUGEPAGE);  // advice only: without huge pages the block still works
#endif
  return block;
}

void releaseLargeBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(block);
  } else {
    ::operator delete(block, std::align_val_t{kHugePage});
  }
}

OutputContour* OutputStore::newContour(const char* context) {
  return allocating(context, [&] { return &contours_.emplace_back(); });
}

OutputVertex* OutputStore::newVertex(double x, double y, const char* context) {
  OutputVertex* vertex = allocating(context, [&] { return &vertices_.emplace_back(); });
  vertex->x = x;
  vertex->y = y;
  vertex->next = nullptr;
  return vertex;
}

bool runSweep(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip, SweepActions& actions) {
  const int op = static_cast<int>(operation);
  if (op < 0 || op > 3) return false;
  const int subjectCount = subject.contourCount();
  const int clipCount = clip.contourCount();
  const bool intersectionOrDifference =
      operation == ClipOperation::Intersection || operation == ClipOperation::Difference;
  if (subjectCount == 0 && clipCount == 0) return false;
  if (subjectCount == 0 && intersectionOrDifference) return false;
  if (clipCount == 0 && operation == ClipOperation::Intersection) return false;

  // An intersection is swept within the band around the polygon with fewer vertices.
  bool bandsOn = operation == ClipOperation::Intersection;
#ifdef GEOMCLIP_TEST_HOOKS
  bandsOn = bandsOn && testing::bandsInUse();
#endif
  if (bandsOn) {
    std::size_t subjectVertices = 0, clipVertices = 0;
    for (const Contour& c : subject.contours) subjectVertices += c.vertices.size();
    for (const Contour& c : clip.contours) clipVertices += c.vertices.size();
    const bool sourceIsClip = clipVertices <= subjectVertices;
    const std::vector<BoundingBox> sourceBoxes = contourBoxes(sourceIsClip ? clip : subject);
    const SweepBand band = bandAround(sourceBoxes);
    if (band.restricted) {
      SweepRun run(operation, actions);
      switch (run.buildBanded(subject, clip, sourceIsClip, sourceBoxes, band)) {
        case SweepRun::BandBuild::Empty:
          return false;
        case SweepRun::BandBuild::Built:
#ifdef GEOMCLIP_TEST_HOOKS
          testing::countBandedSweep();
#endif
          if (!run.hasMinima()) return false;
          run.sweep();
          return true;
        case SweepRun::BandBuild::Abandoned:
          break;
      }
    }
  }

  IgnoredContours ignored;
  if (intersectionOrDifference && subjectCount > 0 && clipCount > 0) {
    ignored = dropNonOverlapping(subject, clip, operation);
  }
  SweepRun run(operation, actions);
  run.build(subject, clip, ignored);
  if (!run.hasMinima()) return false;
  run.sweep();
  return true;
}

}  // namespace geomclip::sweep
