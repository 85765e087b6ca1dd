// The strip output of the scan-beam clip: grows triangle strips along the sweep instead of contours.
#include "tristrips.h"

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

// The most recent of the boundary classes 10, 11 and 14, which decide how a later class 5, 7 or 13
// finishes a strip.
enum class LastClass { None, Ten, Eleven, Fourteen };

// Receives the sweep's boundary and crossing callbacks and grows strips from them. Each edge's
// output slots name the strip below and above it, and the builder moves strips between those slots
// as edges start, end and cross.
class StripBuilder final : public sweep::SweepActions {
 public:
  void atBoundary(EdgeRecord& edge, int quadrantClass, double yb) override;
  void atCrossing(EdgeRecord& e0, EdgeRecord& e1, int quadrantClass, double ix, double iy) override;
  StripSet result();

 private:
  void openStrip(EdgeRecord* edge, double x, double y);
  void addLeft(OutputContour* strip, double x, double y);
  void addRight(OutputContour* strip, double x, double y);
  static OutputContour* above(const EdgeRecord* edge) { return edge ? edge->output[kAbove] : nullptr; }
  // False when no edge is in hand. Otherwise it is true only if xb is more than the tolerance from
  // the in-hand edge's bottom x, so a vertex at the same place is not added twice.
  bool isNew(double xb) const { return inHand_ && std::fabs(xb - inHand_->xBottom) > kTolerance; }
  void restartInHand(double yb);

  // Makes every strip and vertex the builder creates; the strip list links the strips through
  // next.
  sweep::OutputStore store_;
  OutputContour* first_ = nullptr;  // strip list, oldest first
  OutputContour* last_ = nullptr;
  // Set by an earlier boundary call of class 8, 2, 6, 9, 10 or 11, and its strip is shared by
  // later classes; classes 4, 1 and 5 clear it.
  EdgeRecord* inHand_ = nullptr;
  // Only classes 10, 11 and 14 change it, and nothing resets it to None.
  LastClass lastClass_ = LastClass::None;
};

// A null edge does nothing, which lets crossing cases pass pe unchecked. Otherwise the new
// one-vertex strip goes at the list's end and replaces the edge's above strip.
void StripBuilder::openStrip(EdgeRecord* edge, double x, double y) {
  if (!edge) return;
  OutputContour* strip = store_.newContour("tristrip node creation");
  OutputVertex* vertex = store_.newVertex(x, y, "tristrip vertex creation");
  *strip = OutputContour{1, 0, vertex, nullptr, nullptr, nullptr, vertex, nullptr};
  if (last_) {
    last_->next = strip;
  } else {
    first_ = strip;
  }
  last_ = strip;
  edge->output[kAbove] = strip;
}

void StripBuilder::addLeft(OutputContour* strip, double x, double y) {
  // A null strip is ignored. The vertex goes at the end of the left chain, starting the chain when
  // it is empty, and active grows by one per vertex.
  if (!strip) return;
  OutputVertex* vertex = store_.newVertex(x, y, "tristrip vertex creation");
  if (strip->leftTail) {
    strip->leftTail->next = vertex;
  } else {
    strip->left = vertex;
  }
  strip->leftTail = vertex;
  ++strip->active;
}

void StripBuilder::addRight(OutputContour* strip, double x, double y) {
  if (!strip) return;
  OutputVertex* vertex = store_.newVertex(x, y, "tristrip vertex creation");
  if (strip->rightTail) {
    strip->rightTail->next = vertex;
  } else {
    strip->right = vertex;
  }
  strip->rightTail = vertex;
  ++strip->active;
}

// After a class 10 the edge in hand's strip is closed off at this boundary and a fresh one starts there.
void StripBuilder::restartInHand(double yb) {
  if (lastClass_ != LastClass::Ten || !inHand_) return;
  // The old strip gets a closing left vertex at (xBottom, yb) only when the in-hand edge began
  // below this boundary; the new strip opens there either way.
  if (std::fabs(inHand_->bottom.y - yb) > kTolerance) addLeft(inHand_->output[kBelow], inHand_->xBottom, yb);
  openStrip(inHand_, inHand_->xBottom, yb);
}

void StripBuilder::atBoundary(EdgeRecord& edge, int quadrantClass, double yb) {
  const double xb = edge.xBottom;
  // Classes not named here (0, 3, 12, 15 and any other) change nothing.
  switch (quadrantClass) {
    case 8:
      openStrip(&edge, xb, yb);
      inHand_ = &edge;
      break;
    case 4:
      // Class 4 takes over the strip of the edge in hand and adds a right vertex only if the edge
      // stands apart from that one.
      if (inHand_) edge.output[kAbove] = inHand_->output[kAbove];
      if (isNew(xb)) addRight(edge.output[kAbove], xb, yb);
      inHand_ = nullptr;
      break;
    case 2:
      addLeft(edge.output[kBelow], xb, yb);
      edge.output[kAbove] = nullptr;
      inHand_ = &edge;
      break;
    case 1:
      if (isNew(xb)) addRight(edge.output[kBelow], xb, yb);
      edge.output[kAbove] = nullptr;
      inHand_ = nullptr;
      break;
    case 7:
      restartInHand(yb);
      if (inHand_) edge.output[kAbove] = inHand_->output[kAbove];
      addRight(edge.output[kAbove], xb, yb);
      break;
    case 11:
      openStrip(&edge, xb, yb);
      inHand_ = &edge;
      lastClass_ = LastClass::Eleven;
      break;
    case 13:
      restartInHand(yb);
      addRight(edge.output[kBelow], xb, yb);
      edge.output[kAbove] = nullptr;
      break;
    case 14:
      addLeft(edge.output[kBelow], xb, yb);
      edge.output[kAbove] = nullptr;
      lastClass_ = LastClass::Fourteen;
      break;
    case 6:
      addLeft(edge.output[kBelow], xb, yb);
      if (inHand_) edge.output[kAbove] = inHand_->output[kAbove];
      // isNew is false with nothing in hand, so inHand_ is read here only when set.
      if (isNew(xb)) addRight(inHand_->output[kAbove], xb, yb);
      inHand_ = &edge;
      break;
    case 9:
      addRight(edge.output[kBelow], xb, yb);
      edge.output[kAbove] = nullptr;
      openStrip(&edge, xb, yb);
      inHand_ = &edge;
      break;
    case 10:
      if (std::fabs(edge.bottom.y - yb) <= kTolerance) addLeft(edge.output[kBelow], xb, yb);
      // The edge carries its below strip on upward; it gets a left vertex only if the edge begins
      // at this boundary.
      edge.output[kAbove] = edge.output[kBelow];
      inHand_ = &edge;
      lastClass_ = LastClass::Ten;
      break;
    case 5:
      if (inHand_) edge.output[kAbove] = inHand_->output[kAbove];
      // After a class 10, if the edge in hand began at this boundary, only this edge's right
      // vertex is added to its below strip. Else, if this edge begins here, the in-hand edge first
      // adds a left vertex at its bottom x; if neither began here, nothing is added. Without a
      // class 10, the vertex goes right on both strips.
      if (lastClass_ == LastClass::Ten) {
        if (inHand_ && std::fabs(inHand_->bottom.y - yb) <= kTolerance) {
          addRight(edge.output[kBelow], xb, yb);
        } else if (std::fabs(edge.bottom.y - yb) <= kTolerance) {
          if (inHand_) addLeft(inHand_->output[kBelow], inHand_->xBottom, yb);
          addRight(edge.output[kBelow], xb, yb);
        }
      } else {
        addRight(edge.output[kBelow], xb, yb);
        addRight(edge.output[kAbove], xb, yb);
      }
      inHand_ = nullptr;
      break;
    default:
      break;
  }
}

void StripBuilder::atCrossing(EdgeRecord& e0, EdgeRecord& e1, int quadrantClass, double ix, double iy) {
  // p and q are the strips above the crossing pair before any change; most cases act only when one
  // or both exist.
  OutputContour* p = e0.output[kAbove];
  OutputContour* q = e1.output[kAbove];
  // The nearest edges outside the crossing pair that carry a strip, and where they stand at the crossing.
  EdgeRecord* pe = e0.prev;
  while (pe && !pe->output[kAbove]) pe = pe->prev;
  EdgeRecord* ne = e1.next;
  while (ne && !ne->output[kAbove]) ne = ne->next;
  // The x of pe and ne at the crossing height comes from their bottom and slope. The 0.0 for a
  // missing edge is never used, since above, openStrip and setAbove do nothing for null.
  const double px = pe ? pe->bottom.x + (iy - pe->bottom.y) * pe->slope : 0.0;
  const double nx = ne ? ne->bottom.x + (iy - ne->bottom.y) * ne->slope : 0.0;
  const auto setAbove = [](EdgeRecord* edge, OutputContour* strip) {
    if (edge) edge->output[kAbove] = strip;
  };

  switch (quadrantClass) {
    case 8:
      openStrip(&e1, ix, iy);
      e0.output[kAbove] = e1.output[kAbove];
      break;
    case 4:
      if (p) {
        addLeft(above(pe), px, iy);
        addRight(e0.output[kAbove], ix, iy);
        e1.output[kAbove] = e0.output[kAbove];
        e0.output[kAbove] = nullptr;
      }
      break;
    case 2:
      if (q) {
        addLeft(e1.output[kAbove], ix, iy);
        addRight(above(ne), nx, iy);
        e0.output[kAbove] = e1.output[kAbove];
        e1.output[kAbove] = nullptr;
      }
      break;
    case 1:
      if (p && q) {
        addLeft(e0.output[kAbove], ix, iy);
        e0.output[kAbove] = nullptr;
        e1.output[kAbove] = nullptr;
      }
      break;
    case 7:
      addLeft(above(pe), px, iy);
      addRight(above(ne), nx, iy);
      // Class 7 closes the neighbours' strips at their crossing x, then opens two strips: one from
      // pe shared by e1, and one from e0 shared by ne.
      openStrip(pe, px, iy);
      if (pe) e1.output[kAbove] = pe->output[kAbove];
      addRight(e1.output[kAbove], ix, iy);
      openStrip(&e0, ix, iy);
      setAbove(ne, e0.output[kAbove]);
      addRight(above(ne), nx, iy);
      break;
    case 11:
      if (p) {
        addLeft(e0.output[kAbove], ix, iy);
        addRight(above(ne), nx, iy);
        e1.output[kAbove] = e0.output[kAbove];
        e0.output[kAbove] = nullptr;
      }
      break;
    case 13:
      if (q) {
        addRight(e1.output[kAbove], ix, iy);
        addLeft(above(pe), px, iy);
        e0.output[kAbove] = e1.output[kAbove];
        e1.output[kAbove] = nullptr;
      }
      break;
    case 14:
      if (p && q) {
        addRight(e0.output[kAbove], ix, iy);
        addLeft(e1.output[kAbove], ix, iy);
        e0.output[kAbove] = nullptr;
        e1.output[kAbove] = nullptr;
        addLeft(above(pe), px, iy);
        openStrip(pe, px, iy);
        addRight(above(ne), nx, iy);
        if (pe) setAbove(ne, pe->output[kAbove]);
        addRight(above(ne), nx, iy);
      }
      break;
    case 6:
      if (p && q) {
        addRight(e0.output[kAbove], ix, iy);
        addLeft(e1.output[kAbove], ix, iy);
        addLeft(above(pe), px, iy);
        openStrip(pe, px, iy);
        addRight(above(ne), nx, iy);
        if (pe) e1.output[kAbove] = pe->output[kAbove];
        addRight(e1.output[kAbove], ix, iy);
        openStrip(&e0, ix, iy);
        setAbove(ne, e0.output[kAbove]);
        addRight(above(ne), nx, iy);
      }
      break;
    case 9:
      if (p && q) {
        addLeft(e0.output[kAbove], ix, iy);
        // Class 9 ends e0's strip with a left vertex and starts a fresh one shared by both edges.
        openStrip(&e1, ix, iy);
        e0.output[kAbove] = e1.output[kAbove];
      }
      break;
    default:
      break;
  }
}

StripSet StripBuilder::result() {
  // Two passes: count the strips of more than two vertices, size the set once, then fill it;
  // shorter strips are dropped. Each allocation goes through allocating with a label.
  int count = 0;
  for (const OutputContour* s = first_; s; s = s->next) {
    if (s->active > 2) ++count;
  }
  StripSet set;
  if (count == 0) return set;
  allocating("tristrip list creation", [&] { set.strips.resize(static_cast<std::size_t>(count)); });
  std::size_t index = 0;
  for (const OutputContour* s = first_; s; s = s->next) {
    if (s->active <= 2) continue;
    std::vector<Vertex>& vertices = set.strips[index++].vertices;
    allocating("tristrip creation", [&] { vertices.reserve(static_cast<std::size_t>(s->active)); });
    // Left and right chains alternate: the strip zig-zags between the two sides of its trapezoids.
    const OutputVertex* l = s->left;
    const OutputVertex* r = s->right;
    // Interleave the chains, then finish whichever is longer: left L1 L2 L3 and right R1 give L1
    // R1 L2 L3.
    while (l || r) {
      if (l) {
        vertices.push_back(Vertex{l->x, l->y});
        l = l->next;
      }
      if (r) {
        vertices.push_back(Vertex{r->x, r->y});
        r = r->next;
      }
    }
  }
  return set;
}

}  // namespace

void clipPolygonsToStrips(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip, StripSet& result) {
  StripBuilder builder;
  StripSet outcome;
  // When runSweep returns false, the builder's strips are discarded and result is emptied; result
  // is assigned only once, at the end.
  if (sweep::runSweep(operation, subject, clip, builder)) outcome = builder.result();
  result = std::move(outcome);
}

void polygonToStrips(const ClipPolygon& polygon, StripSet& result) {
  const ClipPolygon empty;
  // Difference with an empty clip polygon turns the polygon's own region into strips.
  clipPolygonsToStrips(ClipOperation::Difference, polygon, empty, result);
}

}  // namespace geomclip
