// The polygon families the clipper's benchmark and its scaling tests clip: outlines that come as
// long y-monotone runs, as tracts, buffers and grid cells do.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "polygon_records.h"

namespace geomclip::shapes {

inline ClipPolygon single(Contour contour) {
  ClipPolygon polygon;
  polygon.contours.push_back(std::move(contour));
  polygon.holeFlags.push_back(0);
  return polygon;
}

// r = 100 + 6 sin 7θ about (cx, cy), the radius jittered by a tenth of the vertex spacing so the
// outline stays smooth at every n.
inline Contour smoothOutline(std::size_t n, double cx, double cy, double phase, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const double spacing = 2 * M_PI * 100 / static_cast<double>(n);
  std::uniform_real_distribution<double> jitter(-0.1 * spacing, 0.1 * spacing);
  Contour c;
  c.vertices.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double r = 100 + 6 * std::sin(7 * a + phase) + jitter(random);
    c.vertices.push_back(Vertex{cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return c;
}

// Two smooth outlines of n vertices each, overlapping over about a third of their area.
inline void smoothPair(std::size_t n, ClipPolygon& a, ClipPolygon& b) {
  a = single(smoothOutline(n, 0, 0, 0, 11));
  b = single(smoothOutline(n, 90, 40, 1.3, 12));
}

// A staircase of about n vertices climbing y = x with unit steps, closed along x = 0, against the
// band x - 1.25 <= y <= x + 0.25 along its diagonal: one result contour of about n vertices.
inline void staircasePair(std::size_t n, ClipPolygon& a, ClipPolygon& b) {
  const std::size_t k = n < 6 ? 2 : (n - 2) / 2;
  Contour stairs;
  stairs.vertices.reserve(2 * k + 2);
  stairs.vertices.push_back(Vertex{0, 0});
  for (std::size_t i = 0; i < k; ++i) {
    const double x = static_cast<double>(i + 1);
    stairs.vertices.push_back(Vertex{x, x - 1});
    stairs.vertices.push_back(Vertex{x, x});
  }
  stairs.vertices.push_back(Vertex{0, static_cast<double>(k)});
  const double top = static_cast<double>(k) + 1;
  Contour band;
  band.vertices = {{-1, -2.25}, {top, top - 1.25}, {top, top + 0.25}, {-1, -0.75}};
  a = single(std::move(stairs));
  b = single(std::move(band));
}

// A comb of about n/4 teeth (tooth j over [j + 0.25, j + 0.75] x [1, 3] on a base [0, T] x [0, 1])
// against a band slanting across all teeth: one result contour per tooth.
inline void combPair(std::size_t n, ClipPolygon& a, ClipPolygon& b) {
  const std::size_t teeth = n < 12 ? 2 : n / 4 - 1;
  const double width = static_cast<double>(teeth);
  Contour comb;
  comb.vertices.reserve(4 * teeth + 4);
  comb.vertices = {{0, 0}, {width, 0}, {width, 1}};
  for (std::size_t t = teeth; t-- > 0;) {
    const double j = static_cast<double>(t);
    comb.vertices.push_back(Vertex{j + 0.75, 1});
    comb.vertices.push_back(Vertex{j + 0.75, 3});
    comb.vertices.push_back(Vertex{j + 0.25, 3});
    comb.vertices.push_back(Vertex{j + 0.25, 1});
  }
  comb.vertices.push_back(Vertex{0, 1});
  Contour band;
  band.vertices = {{-1, 1.5}, {width + 1, 2.0}, {width + 1, 2.5}, {-1, 2.0}};
  a = single(std::move(comb));
  b = single(std::move(band));
}

// Two stars of n vertices at even angles with radii drawn from [50, 100]: their outlines cross
// about n^2 / 10 times, so the result itself grows quadratically.
inline void randomStarPair(std::size_t n, ClipPolygon& a, ClipPolygon& b) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> radius(50, 100);
  const auto star = [&](double cx, double cy) {
    Contour c;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
      const double r = radius(random);
      c.vertices.push_back(Vertex{cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return c;
  };
  a = single(star(0, 0));
  b = single(star(7, 3));
}

// The cells of a columns x rows grid laid over a box.
inline std::vector<ClipPolygon> gridCells(double xmin, double ymin, double xmax, double ymax, int columns, int rows) {
  std::vector<ClipPolygon> cells;
  cells.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  const double w = (xmax - xmin) / columns;
  const double h = (ymax - ymin) / rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double x0 = xmin + c * w, y0 = ymin + r * h;
      Contour cell;
      cell.vertices = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
      cells.push_back(single(std::move(cell)));
    }
  }
  return cells;
}

}  // namespace geomclip::shapes
