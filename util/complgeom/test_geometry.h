// Geometry the clipper's tests measure results with, written independently of the clipper.
#pragma once

#include <cmath>
#include <algorithm>
#include <initializer_list>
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

}  // namespace geomclip::test
