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

// The box of everything added to it.
struct Extent {
  double xmin = std::numeric_limits<double>::max(), ymin = std::numeric_limits<double>::max();
  double xmax = std::numeric_limits<double>::lowest(), ymax = std::numeric_limits<double>::lowest();
  void add(const ClipPolygon& p) {
    for (const Contour& c : p.contours) {
      for (const Vertex& v : c.vertices) {
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
        ymin = std::min(ymin, v.y);
        ymax = std::max(ymax, v.y);
      }
    }
  }
  double size() const { return std::max(xmax - xmin, ymax - ymin); }
  // The largest coordinate magnitude, at least 1.
  double magnitude() const { return std::max({1.0, std::fabs(xmin), std::fabs(xmax), std::fabs(ymin), std::fabs(ymax)}); }
  // How far a point lies outside the box, 0 inside.
  double outside(const Vertex& v) const { return std::max({0.0, xmin - v.x, v.x - xmax, ymin - v.y, v.y - ymax}); }
};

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

// A star: n vertices at equal angles about (cx, cy), each at a random radius from 1 to 5.
inline std::vector<Vertex> randomStar(std::mt19937& random, double cx, double cy, int n) {
  std::uniform_real_distribution<double> radius(1, 5);
  std::vector<Vertex> v;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    const double r = radius(random);
    v.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return v;
}

// A skyline on the integer grid: columns of random height over a base, so two of them share grid
// lines and, often, whole edges.
inline std::vector<Vertex> randomSkyline(std::mt19937& random, int x0, int y0, int columns) {
  std::uniform_int_distribution<int> height(1, 6);
  std::vector<Vertex> v{{double(x0), double(y0)}, {double(x0 + columns), double(y0)}};
  for (int c = columns; c > 0; --c) {
    const double h = y0 + height(random);
    v.push_back({double(x0 + c), h});
    v.push_back({double(x0 + c - 1), h});
  }
  return v;
}

// ---------------------------------------------------------------------------------------------
// A reference area for clip results, independent of the sweep and in higher precision. The plane is
// cut into slabs at every vertex y and at the y of every proper crossing of two edges, of either
// polygon, so contours that cross themselves are covered too. No two edges cross inside a slab, so
// the length that a set operation covers along a horizontal line (each polygon's inside by the
// even-odd rule) is linear in y there, and its value at the slab's middle times the slab's height is
// the slab's area. Computed in long double, eleven bits finer than the clipper's doubles. Quadratic
// in the number of edges that overlap in y: for tests of a few thousand vertices.

struct Segment {
  long double ax, ay, bx, by;  // ay < by
  int polygon;                 // 0 subject, 1 clip
};

inline void addSegments(const ClipPolygon& polygon, int index, std::vector<Segment>& out) {
  for (const Contour& c : polygon.contours) {
    for (std::size_t i = 0, n = c.vertices.size(); i < n; ++i) {
      Vertex p = c.vertices[i], q = c.vertices[(i + 1) % n];
      if (p.y == q.y) continue;
      if (p.y > q.y) std::swap(p, q);
      out.push_back(Segment{p.x, p.y, q.x, q.y, index});
    }
  }
}

inline long double xAt(const Segment& s, long double y) { return s.ax + (s.bx - s.ax) * ((y - s.ay) / (s.by - s.ay)); }

// y of the proper crossing of two segments (inside both, at neither's end), if any.
inline bool crossingY(const Segment& s, const Segment& t, long double& y) {
  const long double rx = s.bx - s.ax, ry = s.by - s.ay, qx = t.bx - t.ax, qy = t.by - t.ay;
  const long double den = rx * qy - ry * qx;
  if (den == 0) return false;
  const long double wx = t.ax - s.ax, wy = t.ay - s.ay;
  const long double u = (wx * qy - wy * qx) / den;
  const long double v = (wx * ry - wy * rx) / den;
  if (!(u > 0 && u < 1 && v > 0 && v < 1)) return false;
  y = s.ay + u * ry;
  return true;
}

inline bool insideResult(ClipOperation operation, bool inSubject, bool inClip) {
  switch (operation) {
    case ClipOperation::Difference:
      return inSubject && !inClip;
    case ClipOperation::Intersection:
      return inSubject && inClip;
    case ClipOperation::ExclusiveOr:
      return inSubject != inClip;
    case ClipOperation::Union:
      return inSubject || inClip;
  }
  return false;
}

inline long double referenceArea(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip) {
  std::vector<Segment> all;
  addSegments(subject, 0, all);
  addSegments(clip, 1, all);
  std::sort(all.begin(), all.end(), [](const Segment& p, const Segment& q) { return p.ay < q.ay; });
  std::vector<long double> ys;
  for (const Segment& s : all) {
    ys.push_back(s.ay);
    ys.push_back(s.by);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size() && all[j].ay < all[i].by; ++j) {
      long double y;
      if (crossingY(all[i], all[j], y)) ys.push_back(y);
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  long double area = 0;
  std::size_t started = 0;
  std::vector<const Segment*> live, kept;
  std::vector<std::pair<long double, int>> across;  // x at the slab's middle, polygon
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const long double y0 = ys[k], y1 = ys[k + 1], middle = (y0 + y1) / 2;
    while (started < all.size() && all[started].ay <= y0) live.push_back(&all[started++]);
    kept.clear();
    across.clear();
    for (const Segment* s : live) {
      if (s->by <= y0) continue;
      kept.push_back(s);
      across.emplace_back(xAt(*s, middle), s->polygon);
    }
    live.swap(kept);
    std::sort(across.begin(), across.end());
    bool inside[2] = {false, false};
    long double covered = 0;
    for (std::size_t i = 0; i + 1 < across.size(); ++i) {
      inside[across[i].second] = !inside[across[i].second];
      if (insideResult(operation, inside[0], inside[1])) covered += across[i + 1].first - across[i].first;
    }
    area += covered * (y1 - y0);
  }
  return area;
}

// The area of a clip result in long double, each contour taken about its own first vertex so that
// coordinates far from the origin lose nothing to cancellation.
inline long double preciseResultArea(const ClipPolygon& polygon) {
  long double area = 0;
  for (const Contour& c : polygon.contours) {
    const std::vector<Vertex>& v = c.vertices;
    long double twice = 0;
    for (std::size_t i = 0, n = v.size(); i < n; ++i) {
      const long double ax = static_cast<long double>(v[i].x) - v[0].x, ay = static_cast<long double>(v[i].y) - v[0].y;
      const long double bx = static_cast<long double>(v[(i + 1) % n].x) - v[0].x;
      const long double by = static_cast<long double>(v[(i + 1) % n].y) - v[0].y;
      twice += ax * by - bx * ay;
    }
    area -= twice / 2;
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
