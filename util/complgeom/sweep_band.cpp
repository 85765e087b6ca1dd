// Choosing the restricted band of an intersection, and the vertex summaries its scan uses.
#include "sweep_band.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cfloat>

#include "sweep_order.h"

namespace geomclip::sweep {

namespace {

// The band's ends sit this far (relative to the coordinates' size) outside the polygon, and no
// vertex may come nearer to an end than the window: far more than the tolerance, far less than any
// real gap between vertices.
constexpr double kMargin = 1e-9;
constexpr double kWindow = 1e-12;

}  // namespace

SweepBand bandAround(const std::vector<BoundingBox>& boxes) {
  double start = std::numeric_limits<double>::infinity();
  double end = -std::numeric_limits<double>::infinity();
  for (const BoundingBox& b : boxes) {
    if (!(b.ymin <= b.ymax)) continue;  // a contour without vertices
    start = std::min(start, b.ymin);
    end = std::max(end, b.ymax);
  }
  SweepBand band;
  if (!std::isfinite(start) || !std::isfinite(end)) return band;
  const double scale = std::max({1.0, std::fabs(start), std::fabs(end)});
  band.low = start - kMargin * scale;
  band.high = end + kMargin * scale;
  band.window = kWindow * scale;
  band.restricted = true;
  return band;
}

VertexSummary summarizeVertices(const Vertex* v, std::size_t count) {
  VertexSummary s{{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}, true};
  if (count == 0) return s;
#ifdef __SSE2__
  static_assert(sizeof(Vertex) == 2 * sizeof(double), "a vertex is an x, y pair");
  // Two independent sets of running values, so each step need not wait for the one before.
  __m128d low0 = _mm_loadu_pd(&v[0].x), low1 = low0;
  __m128d high0 = low0, high1 = low0;
  __m128d spoiled0 = _mm_setzero_pd(), spoiled1 = spoiled0;  // stay 0 while every coordinate is finite
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128d p = _mm_loadu_pd(&v[i].x);
    const __m128d q = _mm_loadu_pd(&v[i + 1].x);
    low0 = _mm_min_pd(low0, p);
    low1 = _mm_min_pd(low1, q);
    high0 = _mm_max_pd(high0, p);
    high1 = _mm_max_pd(high1, q);
    spoiled0 = _mm_add_pd(spoiled0, _mm_sub_pd(p, p));
    spoiled1 = _mm_add_pd(spoiled1, _mm_sub_pd(q, q));
  }
  if (i < count) {
    const __m128d p = _mm_loadu_pd(&v[i].x);
    low0 = _mm_min_pd(low0, p);
    high0 = _mm_max_pd(high0, p);
    spoiled0 = _mm_add_pd(spoiled0, _mm_sub_pd(p, p));
  }
  double lo[2], hi[2], bad[2];
  _mm_storeu_pd(lo, _mm_min_pd(low0, low1));
  _mm_storeu_pd(hi, _mm_max_pd(high0, high1));
  _mm_storeu_pd(bad, _mm_add_pd(spoiled0, spoiled1));
  s.box = BoundingBox{lo[0], lo[1], hi[0], hi[1]};
  s.finite = bad[0] == 0 && bad[1] == 0;
#else
  for (std::size_t i = 0; i < count; ++i) {
    s.finite = s.finite && std::isfinite(v[i].x) && std::isfinite(v[i].y);
    s.box.xmin = std::min(s.box.xmin, v[i].x);
    s.box.ymin = std::min(s.box.ymin, v[i].y);
    s.box.xmax = std::max(s.box.xmax, v[i].x);
    s.box.ymax = std::max(s.box.ymax, v[i].y);
  }
#endif
  return s;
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
