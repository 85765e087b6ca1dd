// Geometry the clipper's tests measure results with, written independently of the clipper.
#pragma once

#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "polygon_records.h"

namespace geomclip::test {

inline Contour ring(std::initializer_list<std::pair<double, double>> points) {
  Contour contour;
  for (const auto& p : points) contour.vertices.push_back(Vertex{p.first, p.second});
  return contour;
}

inline ClipPolygon polygonOf(std::initializer_list<Contour> contours) {
  ClipPolygon polygon;
  for (const Contour& c : contours) {
    polygon.contours.push_back(c);
    polygon.holeFlags.push_back(0);
  }
  return polygon;
}

// Shoelace formula: positive for anticlockwise rings (y upwards).
inline double signedArea(const std::vector<Vertex>& v) {
  double twice = 0.0;
  for (std::size_t i = 0, n = v.size(); i < n; ++i) {
    const Vertex& a = v[i];
    const Vertex& b = v[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2.0;
}

// The same hole flags and contours, every vertex bit for bit.
inline bool sameContours(const ClipPolygon& a, const ClipPolygon& b) {
  if (a.holeFlags != b.holeFlags || a.contourCount() != b.contourCount()) return false;
  for (int c = 0; c < a.contourCount(); ++c) {
    const auto& va = a.contours[c].vertices;
    const auto& vb = b.contours[c].vertices;
    if (va.size() != vb.size() || std::memcmp(va.data(), vb.data(), va.size() * sizeof(Vertex)) != 0) return false;
  }
  return true;
}

// Area of a clip result: outer contours run clockwise and holes anticlockwise, so the region's area is
// the negated sum of the signed areas.
inline double resultArea(const ClipPolygon& polygon) {
  double area = 0.0;
  for (const Contour& c : polygon.contours) area -= signedArea(c.vertices);
  return area;
}

// Even-odd point test over all contours (ray to the right).
inline bool evenOddInside(const ClipPolygon& polygon, double x, double y) {
  bool inside = false;
  for (const Contour& c : polygon.contours) {
    const std::vector<Vertex>& v = c.vertices;
    for (std::size_t i = 0, n = v.size(), j = n - 1; i < n; j = i++) {
      if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

// Sutherland-Hodgman: the part of any polygon inside a convex anticlockwise window.
inline std::vector<Vertex> clipToConvex(std::vector<Vertex> subject, const std::vector<Vertex>& window) {
  for (std::size_t i = 0, n = window.size(); i < n && !subject.empty(); ++i) {
    const Vertex a = window[i];
    const Vertex b = window[(i + 1) % n];
    const auto side = [&](const Vertex& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    std::vector<Vertex> kept;
    for (std::size_t k = 0, m = subject.size(); k < m; ++k) {
      const Vertex p = subject[k];
      const Vertex q = subject[(k + 1) % m];
      const double sp = side(p);
      const double sq = side(q);
      if (sp >= 0) kept.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        kept.push_back(Vertex{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    subject = std::move(kept);
  }
  return subject;
}

// A convex polygon: points on a circle at sorted random angles, anticlockwise.
inline std::vector<Vertex> randomConvex(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = 3 + static_cast<int>(unit(random) * 9);
  const double cx = unit(random) * 8 - 4, cy = unit(random) * 8 - 4, radius = 0.5 + unit(random) * 5;
  std::vector<double> angles(static_cast<std::size_t>(n));
  for (double& a : angles) a = unit(random) * 2 * M_PI;
  std::sort(angles.begin(), angles.end());
  std::vector<Vertex> v;
  for (double a : angles) v.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  return v;
}

// ---------------------------------------------------------------------------------------------
// A straightforward reference for intersections: the plane cut into slabs at every vertex y and at
// the y of every crossing of an edge of a with an edge of b (and, with crossSelf, of edges of one
// polygon). Inside a slab no edges cross, so each polygon's inside (even-odd) is a run of trapezoids
// between its edges, and the intersection's area is summed trapezoid by trapezoid. Quadratic in the
// vertex count: for tests of a few thousand vertices.

struct Segment {
  Vertex a, b;  // a.y < b.y
  int polygon;  // 0 or 1
};

inline std::vector<Segment> segmentsOf(const ClipPolygon& polygon, int index) {
  std::vector<Segment> out;
  for (const Contour& c : polygon.contours) {
    for (std::size_t i = 0, n = c.vertices.size(); i < n; ++i) {
      Vertex p = c.vertices[i], q = c.vertices[(i + 1) % n];
      if (p.y == q.y) continue;
      if (p.y > q.y) std::swap(p, q);
      out.push_back(Segment{p, q, index});
    }
  }
  return out;
}

inline double xAt(const Segment& s, double y) {
  if (y <= s.a.y) return s.a.x;
  if (y >= s.b.y) return s.b.x;
  return s.a.x + (s.b.x - s.a.x) * ((y - s.a.y) / (s.b.y - s.a.y));
}

// y of the proper crossing of two segments, if any.
inline bool crossingY(const Segment& s, const Segment& t, double& y) {
  const double dx1 = s.b.x - s.a.x, dy1 = s.b.y - s.a.y, dx2 = t.b.x - t.a.x, dy2 = t.b.y - t.a.y;
  const double den = dx1 * dy2 - dy1 * dx2;
  if (den == 0) return false;
  const double u = ((t.a.x - s.a.x) * dy2 - (t.a.y - s.a.y) * dx2) / den;
  const double v = ((t.a.x - s.a.x) * dy1 - (t.a.y - s.a.y) * dx1) / den;
  if (u <= 0 || u >= 1 || v <= 0 || v >= 1) return false;
  y = s.a.y + u * dy1;
  return true;
}

inline double referenceIntersectionArea(const ClipPolygon& a, const ClipPolygon& b, bool crossSelf) {
  std::vector<Segment> all = segmentsOf(a, 0);
  const std::vector<Segment> sb = segmentsOf(b, 1);
  all.insert(all.end(), sb.begin(), sb.end());
  std::vector<double> ys;
  for (const Segment& s : all) {
    ys.push_back(s.a.y);
    ys.push_back(s.b.y);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      if (!crossSelf && all[i].polygon == all[j].polygon) continue;
      if (all[i].b.y <= all[j].a.y || all[j].b.y <= all[i].a.y) continue;
      double y;
      if (crossingY(all[i], all[j], y)) ys.push_back(y);
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(all.begin(), all.end(), [](const Segment& p, const Segment& q) { return p.a.y < q.a.y; });

  double area = 0.0;
  std::vector<const Segment*> spanning;
  std::size_t started = 0;
  std::vector<const Segment*> live;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const double y0 = ys[k], y1 = ys[k + 1], ym = 0.5 * (y0 + y1);
    while (started < all.size() && all[started].a.y <= y0) live.push_back(&all[started++]);
    spanning.clear();
    std::vector<const Segment*> keep;
    for (const Segment* s : live) {
      if (s->b.y > y0) keep.push_back(s);
      if (s->a.y <= y0 && s->b.y >= y1) spanning.push_back(s);
    }
    live.swap(keep);
    std::sort(spanning.begin(), spanning.end(), [&](const Segment* p, const Segment* q) { return xAt(*p, ym) < xAt(*q, ym); });
    bool inside[2] = {false, false};
    for (std::size_t i = 0; i + 1 < spanning.size(); ++i) {
      inside[spanning[i]->polygon] = !inside[spanning[i]->polygon];
      if (inside[0] && inside[1]) {
        const double w0 = xAt(*spanning[i + 1], y0) - xAt(*spanning[i], y0);
        const double w1 = xAt(*spanning[i + 1], y1) - xAt(*spanning[i], y1);
        area += 0.5 * (w0 + w1) * (y1 - y0);
      }
    }
  }
  return area;
}

// Distance from a point to the nearest edge of a polygon.
inline double distanceToEdges(const ClipPolygon& polygon, double x, double y) {
  double best = std::numeric_limits<double>::infinity();
  for (const Contour& c : polygon.contours) {
    for (std::size_t i = 0, n = c.vertices.size(); i < n; ++i) {
      const Vertex p = c.vertices[i], q = c.vertices[(i + 1) % n];
      const double dx = q.x - p.x, dy = q.y - p.y, len = dx * dx + dy * dy;
      double t = len > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / len : 0.0;
      t = std::max(0.0, std::min(1.0, t));
      best = std::min(best, std::hypot(x - (p.x + t * dx), y - (p.y + t * dy)));
    }
  }
  return best;
}

}  // namespace geomclip::test
