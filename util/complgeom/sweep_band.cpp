// Choosing the restricted band of an intersection.
#include "sweep_band.h"

#include <algorithm>

#include "sweep_order.h"

namespace geomclip::sweep {

namespace {

// The band's ends sit this far (relative to the coordinates' size) outside the overlap, and no
// vertex may come nearer to an end than the window: far more than the tolerance, far less than any
// real gap between vertices.
constexpr double kMargin = 1e-9;
constexpr double kWindow = 1e-12;

struct Extent {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
};

Extent extentOf(const std::vector<BoundingBox>& boxes, const std::vector<char>& ignored) {
  Extent e;
  for (std::size_t c = 0; c < boxes.size(); ++c) {
    if ((c < ignored.size() && ignored[c]) || !(boxes[c].ymin <= boxes[c].ymax)) continue;
    e.low = std::min(e.low, boxes[c].ymin);
    e.high = std::max(e.high, boxes[c].ymax);
  }
  return e;
}

}  // namespace

SweepBand intersectionBand(const std::vector<BoundingBox>& subjectBoxes, const std::vector<BoundingBox>& clipBoxes,
                           const IgnoredContours& ignored) {
  const SweepBand none;
  const Extent s = extentOf(subjectBoxes, ignored.subject);
  const Extent c = extentOf(clipBoxes, ignored.clip);
  const double start = std::max(s.low, c.low);
  const double end = std::min(s.high, c.high);
  if (!std::isfinite(start) || !std::isfinite(end) || !(end > start)) return none;
  const double scale = std::max({1.0, std::fabs(start), std::fabs(end)});
  SweepBand band;
  band.low = start - kMargin * scale;
  band.high = end + kMargin * scale;
  band.lowestY = std::min(s.low, c.low);
  band.window = kWindow * scale;
  if (band.lowestY >= band.low && std::max(s.high, c.high) <= band.high) return none;
  band.restricted = true;
  return band;
}

bool hasNearTies(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] != values[i - 1] && level(values[i - 1], values[i])) return true;
  }
  return false;
}

#ifdef GEOMCLIP_TEST_HOOKS
namespace testing {
namespace {
thread_local bool bandsOn = true;
thread_local long banded = 0;
}  // namespace
void useBands(bool on) { bandsOn = on; }
bool bandsInUse() { return bandsOn; }
long bandedSweeps() { return banded; }
void countBandedSweep() { ++banded; }
}  // namespace testing
#endif

}  // namespace geomclip::sweep
