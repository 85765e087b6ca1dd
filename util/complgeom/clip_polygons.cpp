// The contour output of the scan-beam clip: opens, grows and joins output contours, then lays them out.
#include "clip_polygons.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "clip_alloc.h"
#include "scanbeam_sweep.h"

namespace geomclip {

namespace {

using sweep::EdgeRecord;
using sweep::kAbove;
using sweep::kBelow;
using sweep::OutputContour;
using sweep::OutputVertex;

// Receives the sweep's calls at each scan-beam boundary and at each crossing of two edges. It
// keeps each output contour as a chain of vertices with a left and a right end, and grows chains
// at either end. It merges chains by redirecting one record to another, and result() finally
// writes the surviving chains out as a ClipPolygon.
class ContourBuilder final : public sweep::SweepActions {
 public:
  // Resetting to -DBL_MAX makes the first vertex on each boundary count as new in isNew.
  void startBoundary() override { lastX_ = -DBL_MAX; }
  void atBoundary(EdgeRecord& edge, int quadrantClass, double yb) override;
  void atCrossing(EdgeRecord& e0, EdgeRecord& e1, int quadrantClass, double ix, double iy) override;
  ClipPolygon result();

 private:
  OutputContour* open(EdgeRecord& edge, double x, double y);
  void prepend(OutputContour* contour, double x, double y);
  void append(OutputContour* contour, double x, double y);
  void joinAtLeft(OutputContour* p, OutputContour* q);
  void joinAtRight(OutputContour* p, OutputContour* q);
  static OutputContour* holder(OutputContour* contour);
  static void redirect(OutputContour* from, OutputContour* to);
  // A vertex within kTolerance of the x last written on this boundary is treated as the same one
  // and is not added again.
  bool isNew(double x) const { return std::fabs(x - lastX_) > kTolerance; }

  sweep::OutputStore store_;
  // Singly linked through next, and walked in this order by result, so output contours come out
  // newest first.
  OutputContour* outputs_ = nullptr;  // newest first
  // The contour carried between consecutive atBoundary calls: set by the cases that start or
  // continue a run and cleared by the cases that finish it.
  OutputContour* inHand_ = nullptr;
  double lastX_ = -DBL_MAX;
};

// The new record is active, not a hole, and its own proxy; it holds the one vertex as both its
// left and right end, is linked ahead of the previous newest, and is attached to the edge's above
// side.
OutputContour* ContourBuilder::open(EdgeRecord& edge, double x, double y) {
  OutputContour* contour = store_.newContour("polygon node creation");
  OutputVertex* vertex = store_.newVertex(x, y, "vertex node creation");
  *contour = OutputContour{1, 0, vertex, vertex, outputs_, contour, nullptr, nullptr};
  outputs_ = contour;
  edge.output[kAbove] = contour;
  return contour;
}

// The record that holds a contour's vertices now: the root of its tree, every record on the way
// pointed straight at it so later look-ups are short.
OutputContour* ContourBuilder::holder(OutputContour* contour) {
  OutputContour* root = contour;
  while (root->proxy != root) root = root->proxy;
  while (contour->proxy != root) {
    OutputContour* next = contour->proxy;
    contour->proxy = root;
    contour = next;
  }
  return root;
}

void ContourBuilder::prepend(OutputContour* contour, double x, double y) {
  // A null contour means the edge carries no output here, so nothing is written.
  if (!contour) return;
  OutputContour* owner = holder(contour);
  OutputVertex* vertex = store_.newVertex(x, y, "vertex node creation");
  vertex->next = owner->left;
  owner->left = vertex;
}

void ContourBuilder::append(OutputContour* contour, double x, double y) {
  if (!contour) return;
  OutputContour* owner = holder(contour);
  OutputVertex* vertex = store_.newVertex(x, y, "vertex node creation");
  owner->right->next = vertex;
  owner->right = vertex;
}

// Every record that pointed at from now leads to to. Only from itself was still live: the others
// stopped being live when they were joined into from.
void ContourBuilder::redirect(OutputContour* from, OutputContour* to) {
  from->active = 0;
  from->proxy = to;
}

// Puts from's chain in front of to's, so the joined chain runs from from's left end to to's right
// end. The result is marked as a hole even when both already share one holder, which closes the
// contour on itself.
void ContourBuilder::joinAtLeft(OutputContour* p, OutputContour* q) {
  if (!p || !q) return;
  OutputContour* from = holder(p);
  OutputContour* to = holder(q);
  to->hole = 1;
  if (from == to) return;
  from->right->next = to->left;
  to->left = from->left;
  redirect(from, to);
}

// Puts from's chain after to's right end and clears the hole mark; when both share a holder, only
// the mark changes.
void ContourBuilder::joinAtRight(OutputContour* p, OutputContour* q) {
  if (!p || !q) return;
  OutputContour* from = holder(p);
  OutputContour* to = holder(q);
  to->hole = 0;
  if (from == to) return;
  to->right->next = from->left;
  to->right = from->right;
  redirect(from, to);
}

// The case numbers come from the sweep. Each case either opens a contour, adds the edge's bottom x
// at yb to one end, passes the contour on through the edge's above or below side or inHand_, or
// joins two contours. The isNew guards keep a vertex already written at this x from being written
// twice.
void ContourBuilder::atBoundary(EdgeRecord& edge, int quadrantClass, double yb) {
  const double x = edge.xBottom;
  switch (quadrantClass) {
    case 7:
    case 8:
      inHand_ = open(edge, x, yb);
      lastX_ = x;
      break;
    case 4:
      if (isNew(x) && inHand_) {
        append(inHand_, x, yb);
        lastX_ = x;
      }
      edge.output[kAbove] = inHand_;
      inHand_ = nullptr;
      break;
    case 2:
      prepend(edge.output[kBelow], x, yb);
      lastX_ = x;
      inHand_ = edge.output[kBelow];
      break;
    case 1:
      if (isNew(x) && inHand_) {
        prepend(inHand_, x, yb);
        lastX_ = x;
      }
      joinAtRight(inHand_, edge.output[kBelow]);
      inHand_ = nullptr;
      break;
    case 11:
      if (isNew(x) && inHand_) {
        prepend(inHand_, x, yb);
        lastX_ = x;
      }
      edge.output[kAbove] = inHand_;
      inHand_ = nullptr;
      break;
    case 13:
      append(edge.output[kBelow], x, yb);
      lastX_ = x;
      inHand_ = edge.output[kBelow];
      edge.output[kBelow] = nullptr;
      break;
    case 14:
      if (isNew(x) && inHand_) {
        append(inHand_, x, yb);
        lastX_ = x;
      }
      joinAtLeft(inHand_, edge.output[kBelow]);
      inHand_ = nullptr;
      edge.output[kBelow] = nullptr;
      break;
    case 6:
      if (isNew(x) && inHand_) {
        append(inHand_, x, yb);
        lastX_ = x;
      }
      joinAtLeft(inHand_, edge.output[kBelow]);
      edge.output[kBelow] = nullptr;
      // The held contour is joined and closed, and a fresh one at the same point is taken in hand
      // at once.
      inHand_ = open(edge, x, yb);
      break;
    case 9:
      if (isNew(x) && inHand_) {
        prepend(inHand_, x, yb);
        lastX_ = x;
      }
      joinAtRight(inHand_, edge.output[kBelow]);
      edge.output[kBelow] = nullptr;
      inHand_ = open(edge, x, yb);
      break;
    case 10:
      // An edge that only passes through the boundary adds no vertex; a vertex is added only where
      // the edge's bottom end lies on yb.
      if (std::fabs(edge.bottom.y - yb) <= kTolerance) prepend(edge.output[kBelow], x, yb);
      edge.output[kAbove] = edge.output[kBelow];
      lastX_ = x;
      break;
    case 5:
      if (std::fabs(edge.bottom.y - yb) <= kTolerance) append(edge.output[kBelow], x, yb);
      edge.output[kAbove] = edge.output[kBelow];
      lastX_ = x;
      break;
    // Any other class leaves the output untouched.
    default:
      break;
  }
}

// Works like atBoundary at the crossing point (ix, iy), but takes both contours from the two
// edges' above sides. Each case acts only when the contours it needs are present, and after a join
// both edges drop their contour unless a new one is opened for them.
void ContourBuilder::atCrossing(EdgeRecord& e0, EdgeRecord& e1, int quadrantClass, double ix, double iy) {
  OutputContour* p = e0.output[kAbove];
  OutputContour* q = e1.output[kAbove];
  switch (quadrantClass) {
    case 7:
    case 8:
      open(e0, ix, iy);
      e1.output[kAbove] = e0.output[kAbove];
      break;
    case 4:
      if (p) {
        append(p, ix, iy);
        e1.output[kAbove] = p;
        e0.output[kAbove] = nullptr;
      }
      break;
    case 2:
      if (q) {
        prepend(q, ix, iy);
        e0.output[kAbove] = q;
        e1.output[kAbove] = nullptr;
      }
      break;
    case 1:
      if (p && q) {
        prepend(p, ix, iy);
        joinAtRight(p, q);
        e0.output[kAbove] = nullptr;
        e1.output[kAbove] = nullptr;
      }
      break;
    case 11:
      if (p) {
        prepend(p, ix, iy);
        e1.output[kAbove] = p;
        e0.output[kAbove] = nullptr;
      }
      break;
    case 13:
      if (q) {
        append(q, ix, iy);
        e0.output[kAbove] = q;
        e1.output[kAbove] = nullptr;
      }
      break;
    case 14:
      if (p && q) {
        append(p, ix, iy);
        joinAtLeft(p, q);
        e0.output[kAbove] = nullptr;
        e1.output[kAbove] = nullptr;
      }
      break;
    case 6:
      if (p && q) {
        append(p, ix, iy);
        joinAtLeft(p, q);
        open(e0, ix, iy);
        e1.output[kAbove] = e0.output[kAbove];
      }
      break;
    case 9:
      if (p && q) {
        prepend(p, ix, iy);
        joinAtRight(p, q);
        open(e0, ix, iy);
        e1.output[kAbove] = e0.output[kAbove];
      }
      break;
    default:
      break;
  }
}

// Exact equality, unlike the kTolerance tests in the sweep's calls.
bool samePoint(const OutputVertex& a, const OutputVertex& b) { return a.x == b.x && a.y == b.y; }

// A chain as it is written: a vertex equal to the one before it is passed over (a zero-length edge),
// and so is the left end when it equals the right end, which closes the contour anyway.
// The number of vertices written, or 0 when fewer than three distinct points remain: such a
// contour has no area and no shape, and is dropped.
int keptVertexCount(const OutputContour& chain) {
  const OutputVertex* previous = nullptr;
  const OutputVertex* second = nullptr;  // the first vertex unequal to the left end
  int count = 0;
  bool threePoints = false;
  for (const OutputVertex* v = chain.left; v; v = v->next) {
    if (previous && samePoint(*v, *previous)) continue;
    previous = v;
    ++count;
    // The left end itself is never a candidate, and once three distinct points are found the tests
    // stop.
    if (v == chain.left || threePoints) continue;
    if (!second) {
      if (!samePoint(*v, *chain.left)) second = v;
    } else if (!samePoint(*v, *chain.left) && !samePoint(*v, *second)) {
      threePoints = true;
    }
  }
  if (samePoint(*chain.left, *chain.right)) --count;
  return threePoints && count >= 3 ? count : 0;
}

// Calls visit for each vertex keptVertexCount counts, from the left end to the right end.
template <class Visit>
void visitKeptVertices(const OutputContour& chain, Visit&& visit) {
  // When the ends match, starting previous at the left end skips the left end and any copies right
  // after it. That is the same vertex keptVertexCount subtracts, so the two always agree on the
  // count.
  const bool closing = samePoint(*chain.left, *chain.right);
  const OutputVertex* previous = closing ? chain.left : nullptr;
  for (const OutputVertex* v = chain.left; v; v = v->next) {
    if (previous && samePoint(*v, *previous)) continue;
    previous = v;
    visit(*v);
  }
}

// The first pass reuses active to store each chain's kept count, so 0 drops a chain and the second
// pass reads the count back as the size to allocate.
ClipPolygon ContourBuilder::result() {
  int count = 0;
  for (OutputContour* c = outputs_; c; c = c->next) {
    if (!c->active) continue;
    c->active = keptVertexCount(*c->proxy);
    if (c->active) ++count;
  }

  ClipPolygon polygon;
  // With no surviving contour, no storage is requested, keeping the rule of asking for no
  // zero-size allocation.
  if (count == 0) return polygon;
  // Any std::bad_alloc here becomes a ClipAllocationError naming what was being built.
  allocating("hole flag table creation", [&] { polygon.holeFlags.resize(static_cast<std::size_t>(count)); });
  allocating("contour creation", [&] { polygon.contours.resize(static_cast<std::size_t>(count)); });
  std::size_t index = 0;
  for (OutputContour* c = outputs_; c; c = c->next) {
    if (c->active <= 0) continue;
    polygon.holeFlags[index] = c->proxy->hole;
    std::vector<Vertex>& vertices = polygon.contours[index].vertices;
    allocating("vertex creation", [&] { vertices.resize(static_cast<std::size_t>(c->active)); });
    // The chain's left end becomes the last vertex, so the interior lies to the right of travel.
    std::size_t at = vertices.size();
    // Example: kept vertices L, B, C, in order from the left end, are written as C, B, L.
    visitKeptVertices(*c->proxy, [&](const OutputVertex& v) { vertices[--at] = Vertex{v.x, v.y}; });
    ++index;
  }
  return polygon;
}

}  // namespace

// Builds into a local result and moves it into result only at the end. A ClipAllocationError
// raised during the sweep or layout therefore leaves the caller's result as it was, and a sweep
// that returns false yields an empty result.
void clipPolygons(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip, ClipPolygon& result) {
  ContourBuilder builder;
  ClipPolygon outcome;
  if (sweep::runSweep(operation, subject, clip, builder)) outcome = builder.result();
  result = std::move(outcome);
}

}  // namespace geomclip
