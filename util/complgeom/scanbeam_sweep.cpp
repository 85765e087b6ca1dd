// The scan-beam sweep: builds bounds and beams from both polygons and walks them bottom to top,
// classing the quadrants around every boundary point and every edge crossing.
#include "scanbeam_sweep.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "clip_alloc.h"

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

struct MinimaNode {
  double y;
  EdgeRecord* firstBound;
  MinimaNode* next;
};

struct BeamTreeNode {
  double y;
  BeamTreeNode* less;
  BeamTreeNode* more;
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

  void buildMinimaTable(const ClipPolygon& polygon, const std::vector<char>* ignored, int type);
  bool hasMinima() const { return minimaHead_ != nullptr; }
  void sweep();

 private:
  static int countKeptVertices(const Contour& contour);
  MinimaNode* minimaNodeForY(double y);
  static void linkBoundByX(MinimaNode& node, EdgeRecord* bound);
  void addBeamY(double y);
  std::vector<double> flattenBeamTree();
  void insertActiveEdge(EdgeRecord* edge);
  void formBundles(double yb);
  void classifyBoundary(double yb);
  void endEdges(double yb, double yt);
  void collectCrossings(double dy);
  void sortEdgeWithCrossings(EdgeRecord* edge, double dy);
  void insertCrossing(EdgeRecord* left, EdgeRecord* right, double x, double y);
  void processCrossings(double yb);
  bool standsRightOf(const EdgeRecord* e0, const EdgeRecord* e1) const;
  void moveBeforeBundle(EdgeRecord* e0, EdgeRecord* e1);
  void prepareNextBeam(double yt);

  ClipOperation operation_;
  SweepActions& actions_;
  std::vector<EdgeRecord> edges_[2];  // by polygon type; sized once, so edge pointers stay valid
  std::deque<MinimaNode> minimaNodes_;
  MinimaNode* minimaHead_ = nullptr;
  std::deque<BeamTreeNode> beamNodes_;
  BeamTreeNode* beamRoot_ = nullptr;
  std::size_t beamCount_ = 0;
  EdgeRecord* active_ = nullptr;
  std::vector<CrossingRecord> crossings_;
  std::vector<SortedEdgeRecord> sorted_;
  int sortedHead_ = -1;
  int parity_[2] = {0, 0};
};

// ---------------------------------------------------------------------------------------------
// Edges, bounds, minima and beams

int SweepRun::countKeptVertices(const Contour& contour) {
  const std::size_t n = contour.vertices.size();
  int kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double y = contour.vertices[i].y;
    if (differs(contour.vertices[(i + n - 1) % n].y, y) || differs(contour.vertices[(i + 1) % n].y, y)) ++kept;
  }
  return kept;
}

MinimaNode* SweepRun::minimaNodeForY(double y) {
  MinimaNode** link = &minimaHead_;
  while (*link) {
    if (equals((*link)->y, y)) return *link;
    if (exceeds((*link)->y, y)) break;
    link = &(*link)->next;
  }
  MinimaNode* node = allocating("LMT insertion", [&] { return &minimaNodes_.emplace_back(); });
  node->y = y;
  node->firstBound = nullptr;
  node->next = *link;
  *link = node;
  return node;
}

void SweepRun::linkBoundByX(MinimaNode& node, EdgeRecord* bound) {
  EdgeRecord** link = &node.firstBound;
  while (*link) {
    const EdgeRecord* other = *link;
    if (exceeds(other->bottom.x, bound->bottom.x) ||
        (equals(other->bottom.x, bound->bottom.x) && exceeds(other->slope, bound->slope))) {
      break;
    }
    link = &(*link)->nextBound;
  }
  bound->nextBound = *link;
  *link = bound;
}

void SweepRun::addBeamY(double y) {
  BeamTreeNode** link = &beamRoot_;
  while (*link) {
    if (exceeds((*link)->y, y)) {
      link = &(*link)->less;
    } else if (exceeds(y, (*link)->y)) {
      link = &(*link)->more;
    } else {
      return;
    }
  }
  BeamTreeNode* node = allocating("scanbeam tree insertion", [&] { return &beamNodes_.emplace_back(); });
  node->y = y;
  node->less = nullptr;
  node->more = nullptr;
  *link = node;
  ++beamCount_;
}

// In-order walk with an explicit stack: the tree is unbalanced, so its depth can reach the vertex count.
std::vector<double> SweepRun::flattenBeamTree() {
  std::vector<double> table;
  std::vector<BeamTreeNode*> pending;
  allocating("sbt creation", [&] {
    table.reserve(beamCount_);
    pending.reserve(beamCount_);
  });
  BeamTreeNode* node = beamRoot_;
  while (node || !pending.empty()) {
    while (node) {
      pending.push_back(node);
      node = node->less;
    }
    node = pending.back();
    pending.pop_back();
    table.push_back(node->y);
    node = node->more;
  }
  beamNodes_.clear();
  beamRoot_ = nullptr;
  return table;
}

void SweepRun::buildMinimaTable(const ClipPolygon& polygon, const std::vector<char>* ignored, int type) {
  const auto isIgnored = [&](std::size_t c) { return ignored && c < ignored->size() && (*ignored)[c]; };
  std::size_t total = 0;
  for (std::size_t c = 0; c < polygon.contours.size(); ++c) {
    if (!isIgnored(c)) total += static_cast<std::size_t>(countKeptVertices(polygon.contours[c]));
  }
  if (total == 0) return;
  std::vector<EdgeRecord>& edges = edges_[type];
  allocating("edge table creation", [&] { edges.assign(total, EdgeRecord{}); });

  std::size_t nextEdge = 0;
  for (std::size_t c = 0; c < polygon.contours.size(); ++c) {
    if (isIgnored(c)) continue;
    const std::vector<Vertex>& vertices = polygon.contours[c].vertices;
    const std::size_t n = vertices.size();

    // The kept vertices go into the scratch field of the edges this contour will use.
    const std::size_t base = nextEdge;
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double y = vertices[i].y;
      if (differs(vertices[(i + n - 1) % n].y, y) || differs(vertices[(i + 1) % n].y, y)) {
        edges[base + m].vertex = vertices[i];
        addBeamY(y);
        ++m;
      }
    }
    if (m == 0) continue;
    const auto kept = [&](std::ptrdiff_t i) -> const Vertex& {
      const std::ptrdiff_t mm = static_cast<std::ptrdiff_t>(m);
      return edges[base + static_cast<std::size_t>(((i % mm) + mm) % mm)].vertex;
    };

    // direction +1 builds the forward bounds, -1 the reverse ones.
    for (int direction : {1, -1}) {
      for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(m); ++i) {
        const bool minimum = direction > 0 ? (kept(i).y - kept(i - 1).y <= kTolerance && kept(i + 1).y - kept(i).y > kTolerance)
                                           : (kept(i - 1).y - kept(i).y > kTolerance && kept(i).y - kept(i + 1).y <= kTolerance);
        if (!minimum) continue;
        std::size_t edgeCount = 1;
        for (std::ptrdiff_t j = i + direction; kept(j + direction).y - kept(j).y > kTolerance; j += direction) ++edgeCount;
        // Each rising or falling step between kept vertices belongs to exactly one bound.
        if (nextEdge + edgeCount > total) return;

        EdgeRecord* bound = &edges[nextEdge];
        for (std::size_t t = 0; t < edgeCount; ++t) {
          EdgeRecord& e = edges[nextEdge + t];
          const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(t) * direction;
          e.bottom = kept(i + step);
          e.top = kept(i + step + direction);
          e.xBottom = e.bottom.x;
          e.xTop = 0.0;
          e.slope = (e.top.x - e.bottom.x) / (e.top.y - e.bottom.y);
          e.polygonType = type;
          e.output[kAbove] = e.output[kBelow] = nullptr;
          e.prev = e.next = nullptr;
          e.pred = t > 0 ? &edges[nextEdge + t - 1] : nullptr;
          e.succ = t + 1 < edgeCount ? &edges[nextEdge + t + 1] : nullptr;
          e.nextBound = nullptr;
          e.bundleSide[kClip] = operation_ == ClipOperation::Difference ? 1 : 0;
          e.bundleSide[kSubject] = 0;
        }
        bound->bundleState[kBelow] = kUnbundled;
        bound->bundle[kBelow][kClip] = 0;
        bound->bundle[kBelow][kSubject] = 0;
        nextEdge += edgeCount;
        linkBoundByX(*minimaNodeForY(kept(i).y), bound);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The sweep

void SweepRun::insertActiveEdge(EdgeRecord* edge) {
  EdgeRecord* before = nullptr;
  EdgeRecord* at = active_;
  while (at) {
    if (exceeds(at->xBottom, edge->xBottom) || (equals(at->xBottom, edge->xBottom) && exceeds(at->slope, edge->slope))) {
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

void SweepRun::insertCrossing(EdgeRecord* left, EdgeRecord* right, double x, double y) {
  std::size_t at = 0;
  while (at < crossings_.size() && !exceeds(crossings_[at].point.y, y)) ++at;
  allocating("IT insertion", [&] {
    crossings_.insert(crossings_.begin() + static_cast<std::ptrdiff_t>(at), CrossingRecord{{left, right}, {x, y}});
  });
}

// The scratch list runs from the rightmost top x leftwards; an edge that passes an entry crosses it.
void SweepRun::sortEdgeWithCrossings(EdgeRecord* edge, double dy) {
  const double xBottom = edge->xBottom;
  const double xTop = edge->xTop;
  const double slope = edge->slope;
  int* link = &sortedHead_;
  while (*link >= 0) {
    const SortedEdgeRecord& s = sorted_[static_cast<std::size_t>(*link)];
    const double den = (s.xTop - s.xBottom) - (xTop - xBottom);
    if (s.xTop - xTop <= kTolerance || equals(s.slope, slope) || std::fabs(den) <= kTolerance) break;
    const double r = (xBottom - s.xBottom) / den;
    insertCrossing(s.edge, edge, s.xBottom + r * (s.xTop - s.xBottom), r * dy);
    link = &sorted_[static_cast<std::size_t>(*link)].prev;
  }
  // Capacity was reserved for every active edge, so this neither reallocates nor invalidates link.
  sorted_.push_back(SortedEdgeRecord{edge, xBottom, xTop, slope, *link});
  *link = static_cast<int>(sorted_.size() - 1);
}

void SweepRun::collectCrossings(double dy) {
  crossings_.clear();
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
}

bool SweepRun::standsRightOf(const EdgeRecord* e0, const EdgeRecord* e1) const {
  for (const EdgeRecord* e = e0->next; e; e = e->next) {
    if (e == e1) return true;
  }
  return false;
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

void SweepRun::processCrossings(double yb) {
  for (const CrossingRecord& crossing : crossings_) {
    EdgeRecord* e0 = crossing.edges[0];
    EdgeRecord* e1 = crossing.edges[1];
    // Among coinciding edges of self-intersecting input a crossing can come up with its edges no
    // longer in this order; such a crossing is passed over rather than corrupting the active list.
    if (!standsRightOf(e0, e1)) continue;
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
  const std::vector<double> beams = flattenBeamTree();
  parity_[kClip] = operation_ == ClipOperation::Difference ? 1 : 0;
  parity_[kSubject] = 0;
  MinimaNode* nextMinima = minimaHead_;

  for (std::size_t b = 0; b < beams.size(); ++b) {
    const double yb = beams[b];
    const bool hasNext = b + 1 < beams.size();
    // On the last boundary every edge ends; yt only matters for edges that go on.
    const double yt = hasNext ? beams[b + 1] : yb;
    const double dy = yt - yb;

    if (nextMinima && equals(nextMinima->y, yb)) {
      for (EdgeRecord* bound = nextMinima->firstBound; bound; bound = bound->nextBound) insertActiveEdge(bound);
      nextMinima = nextMinima->next;
    }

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
// Output store and entry point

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

  IgnoredContours ignored;
  if (intersectionOrDifference && subjectCount > 0 && clipCount > 0) {
    ignored = dropNonOverlapping(subject, clip, operation);
  }

  SweepRun run(operation, actions);
  if (subjectCount > 0) run.buildMinimaTable(subject, &ignored.subject, kSubject);
  if (clipCount > 0) run.buildMinimaTable(clip, &ignored.clip, kClip);
  if (!run.hasMinima()) return false;
  run.sweep();
  return true;
}

}  // namespace geomclip::sweep
