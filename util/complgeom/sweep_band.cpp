// Choosing and checking the restricted band of an intersection.
#include "sweep_band.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clip_alloc.h"
#include "sweep_order.h"

namespace geomclip::sweep {

namespace {

// The band's ends sit this far (relative to the coordinates' size) outside the overlap, and no
// vertex may come nearer to an end than the window: far more than the tolerance, far less than any
// real gap between vertices.
constexpr double kMargin = 1e-9;
constexpr double kWindow = 1e-12;
// Only below this magnitude can two doubles be within the tolerance without being equal.
constexpr double kNearTieMagnitude = 2.0;

template <class Visit>
void forEachVertex(const ClipPolygon& polygon, const std::vector<char>& ignored, Visit&& visit) {
  for (std::size_t c = 0; c < polygon.contours.size(); ++c) {
    if (c < ignored.size() && ignored[c]) continue;
    for (const Vertex& v : polygon.contours[c].vertices) visit(v);
  }
}

struct Extent {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool finite = true;
  bool any = false;
};

Extent extentOf(const ClipPolygon& polygon, const std::vector<char>& ignored) {
  Extent e;
  forEachVertex(polygon, ignored, [&](const Vertex& v) {
    e.any = true;
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) e.finite = false;
    e.low = std::min(e.low, v.y);
    e.high = std::max(e.high, v.y);
  });
  return e;
}

}  // namespace

SweepBand intersectionBand(const ClipPolygon& subject, const ClipPolygon& clip, const IgnoredContours& ignored) {
  const SweepBand none;
  const Extent s = extentOf(subject, ignored.subject);
  const Extent c = extentOf(clip, ignored.clip);
  if (!s.any || !c.any || !s.finite || !c.finite) return none;
  const double start = std::max(s.low, c.low);
  const double end = std::min(s.high, c.high);
  if (!(end > start)) return none;
  const double scale = std::max({1.0, std::fabs(start), std::fabs(end)});
  SweepBand band;
  band.low = start - kMargin * scale;
  band.high = end + kMargin * scale;
  band.lowestY = std::min(s.low, c.low);
  if (band.lowestY >= band.low && std::max(s.high, c.high) <= band.high) return none;

  const double window = kWindow * scale;
  bool clear = true;
  std::vector<double> smallBelow;
  const auto check = [&](const Vertex& v) {
    if (std::fabs(v.y - band.low) <= window || std::fabs(v.y - band.high) <= window) clear = false;
    if (v.y < band.low && std::fabs(v.y) <= kNearTieMagnitude) {
      allocating("sbt creation", [&] { smallBelow.push_back(v.y); });
    }
  };
  forEachVertex(subject, ignored.subject, check);
  forEachVertex(clip, ignored.clip, check);
  if (!clear) return none;
  std::sort(smallBelow.begin(), smallBelow.end());
  for (std::size_t i = 1; i < smallBelow.size(); ++i) {
    if (smallBelow[i] != smallBelow[i - 1] && level(smallBelow[i - 1], smallBelow[i])) return none;
  }
  band.restricted = true;
  return band;
}

}  // namespace geomclip::sweep
