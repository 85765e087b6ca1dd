// Times the clipper's intersection on the families its users clip and prints ms per clip, the
// scaling exponent of each family, the gridding of a tract into cells, the peak heap per vertex,
// and, measured in the same run, the sort that the targets are stated against.
//
//   geomclip_bench [max-n]     families up to max-n vertices per polygon (default 1000000)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include "bench_shapes.h"
#include "clip_polygons.h"

// ---------------------------------------------------------------------------------------------
// Heap accounting: live and peak bytes, so a clip's memory can be read per input vertex.

namespace {
// Sum of malloc_usable_size over every block currently held through the replaced operator new
// below, so that an allocation and its later delete add and subtract exactly the same amount.
std::size_t liveBytes = 0;
// Highest liveBytes reached since the last reset; timeClip resets it to liveBytes just before a
// clip, so the difference afterwards is that clip's own peak.
std::size_t peakBytes = 0;
}  // namespace

// Replaces the global operator new for the whole program, the clipper included, and counts the
// usable size, which can exceed the requested size.
void* operator new(std::size_t size) {
  void* block = std::malloc(size);
  if (!block) throw std::bad_alloc();
  liveBytes += malloc_usable_size(block);
  peakBytes = std::max(peakBytes, liveBytes);
  return block;
}
// Subtracts the usable size measured again on the same pointer, so liveBytes returns to its value
// from before the allocation; deleting null changes nothing.
void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}
// Sized and aligned deletes forward here, so every way a block is freed leaves the counters
// balanced.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  const std::size_t a = static_cast<std::size_t>(alignment);
  // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up: 40
  // bytes at alignment 32 become (40 + 31) / 32 * 32 = 64.
  void* block = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (!block) throw std::bad_alloc();
  liveBytes += malloc_usable_size(block);
  peakBytes = std::max(peakBytes, liveBytes);
  return block;
}
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

using geomclip::ClipOperation;
using geomclip::ClipPolygon;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Timing {
  double ms = 0;         // fastest clip
  std::size_t peak = 0;  // heap bytes a clip added at its peak
  int contours = 0;
  std::size_t vertices = 0;
};

// The fastest of several clips (at least three, more while they take under half a second in all):
// on a shared machine the minimum is the figure least disturbed by others.
Timing timeClip(const ClipPolygon& a, const ClipPolygon& b) {
  Timing t;
  // Starts above any real time so the first run's time always replaces it.
  t.ms = 1e300;
  double spent = 0;
  // Runs at least three times, then keeps going while the runs together took under 0.5 s, with a
  // cap of 200. A 1 ms clip stops at 200 runs; a 0.3 s clip stops after 3.
  for (int run = 0; run < 3 || (spent < 0.5 && run < 200); ++run) {
    ClipPolygon result;
    const std::size_t before = liveBytes;
    // The peak is reset to the present live count, so only storage taken during this clip can
    // raise it.
    peakBytes = liveBytes;
    const auto start = Clock::now();
    geomclip::clipPolygons(ClipOperation::Intersection, a, b, result);
    const double s = seconds(Clock::now() - start);
    spent += s;
    t.ms = std::min(t.ms, s * 1e3);
    // result is still alive here, so the peak includes the output's own storage. Each run
    // overwrites peak, contours and vertices, so these figures come from the last run, not the
    // fastest.
    t.peak = peakBytes - before;
    t.contours = result.contourCount();
    t.vertices = 0;
    for (const auto& c : result.contours) t.vertices += c.vertices.size();
  }
  return t;
}

// Least-squares slope of log(ms) over log(n).
double exponent(const std::vector<std::size_t>& ns, const std::vector<Timing>& ts) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double k = static_cast<double>(ns.size());
  for (std::size_t i = 0; i < ns.size(); ++i) {
    const double x = std::log(static_cast<double>(ns[i]));
    const double y = std::log(ts[i].ms);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

using PairMaker = std::function<void(std::size_t, ClipPolygon&, ClipPolygon&)>;

struct Family {
  const char* name;
  PairMaker make;
  // Filled in the order of ns, so timings[i] belongs to ns[i].
  std::vector<Timing> timings;
};

// Times the sort of the same 2n vertices that the smooth clip at n receives, ordered by y alone,
// as a yardstick measured on the same machine and in the same run.
double sortMs(std::size_t n) {
  ClipPolygon a, b;
  geomclip::shapes::smoothPair(n, a, b);
  std::vector<geomclip::Vertex> all;
  all.insert(all.end(), a.contours[0].vertices.begin(), a.contours[0].vertices.end());
  all.insert(all.end(), b.contours[0].vertices.begin(), b.contours[0].vertices.end());
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    // Copied outside the timed span, so each run sorts the unsorted order and the copy is not
    // counted.
    std::vector<geomclip::Vertex> copy = all;
    const auto start = Clock::now();
    std::sort(copy.begin(), copy.end(), [](const geomclip::Vertex& p, const geomclip::Vertex& q) { return p.y < q.y; });
    best = std::min(best, seconds(Clock::now() - start) * 1e3);
  }
  return best;
}

struct Gridding {
  double totalMs = 0;
  int nonEmpty = 0;
};

// One call per cell, as the host grids a tract.
Gridding gridTract(std::size_t n) {
  // The same outline as the first polygon of smoothPair (same seed, centre and phase), so the
  // gridding matches the tract of the smooth family.
  const ClipPolygon tract = geomclip::shapes::single(geomclip::shapes::smoothOutline(n, 0, 0, 0, 11));
  // The grid spans exactly the box of the tract's only contour, so cells at the edge touch the
  // outline's extremes.
  const geomclip::BoundingBox box = geomclip::contourBoxes(tract)[0];
  const std::vector<ClipPolygon> cells = geomclip::shapes::gridCells(box.xmin, box.ymin, box.xmax, box.ymax, 100, 100);
  Gridding best;
  best.totalMs = 1e300;
  for (int run = 0; run < 3; ++run) {
    Gridding g;
    const auto start = Clock::now();
    for (const ClipPolygon& cell : cells) {
      ClipPolygon piece;
      geomclip::clipPolygons(ClipOperation::Intersection, tract, cell, piece);
      g.nonEmpty += piece.contourCount() > 0;
    }
    g.totalMs = seconds(Clock::now() - start) * 1e3;
    // Keeps the whole record of the fastest run, nonEmpty included.
    if (g.totalMs < best.totalMs) best = g;
  }
  return best;
}

const char* verdict(bool ok) { return ok ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0, which leaves ns empty and ends in the usage message.
  const std::size_t maxN = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::vector<std::size_t> ns;
  // Powers of ten from 1000: a max-n of 1000000 gives 1000, 10000, 100000 and 1000000, while 9999
  // gives only 1000.
  for (std::size_t n = 1000; n <= maxN; n *= 10) ns.push_back(n);
  // Two sizes are the least the exponent needs, and timings[1] is read later as the n = 10000
  // clip.
  if (ns.size() < 2) {
    std::fprintf(stderr, "usage: geomclip_bench [max-n >= 10000]\n");
    return 2;
  }

  std::vector<Family> families = {
      {"smooth", geomclip::shapes::smoothPair, {}},
      {"staircase", geomclip::shapes::staircasePair, {}},
      {"comb", geomclip::shapes::combPair, {}},
  };
  std::printf("Intersection of two polygons of n vertices each: ms per clip (fastest of at least 3)\n\n");
  std::printf("%-12s", "family");
  for (std::size_t n : ns) std::printf("%14s", ("n=" + std::to_string(n)).c_str());
  std::printf("%10s   result at the largest n\n", "exponent");
  for (Family& f : families) {
    for (std::size_t n : ns) {
      ClipPolygon a, b;
      f.make(n, a, b);
      f.timings.push_back(timeClip(a, b));
    }
    std::printf("%-12s", f.name);
    for (const Timing& t : f.timings) std::printf("%14.3f", t.ms);
    std::printf("%10.3f   %d contours, %zu vertices\n", exponent(ns, f.timings), f.timings.back().contours,
                f.timings.back().vertices);
  }

  std::printf("\nPeak heap of one clip, bytes per input vertex\n");
  for (const Family& f : families) {
    std::printf("%-12s", f.name);
    for (std::size_t i = 0; i < ns.size(); ++i) {
      // Divides by 2n, two polygons of nominally n vertices; staircase and comb only approach n,
      // so their figures are approximate.
      std::printf("%14.1f", static_cast<double>(f.timings[i].peak) / static_cast<double>(2 * ns[i]));
    }
    std::printf("\n");
  }

  std::printf("\nRandom-radius stars (the result grows as n^2 by itself)\n");
  // Timed apart and left out of the exponent table, since their result, not the clip, grows
  // quadratically.
  for (std::size_t n : {std::size_t{1000}, std::size_t{10000}}) {
    ClipPolygon a, b;
    geomclip::shapes::randomStarPair(n, a, b);
    const Timing t = timeClip(a, b);
    std::printf("  n=%-8zu %12.3f ms   %d contours, %zu vertices\n", n, t.ms, t.contours, t.vertices);
  }

  std::printf("\nGridding a smooth tract into 100 x 100 cells over its box, one clip per cell\n");
  Gridding tenThousand;
  for (std::size_t n : {std::size_t{1000}, std::size_t{10000}}) {
    const Gridding g = gridTract(n);
    if (n == 10000) tenThousand = g;
    std::printf("  tract of %-6zu vertices: %9.3f ms for 10000 cells (%.2f us per cell), %d cells meet it\n", n,
                g.totalMs, g.totalMs * 1e3 / 10000, g.nonEmpty);
  }

  const std::size_t sortN = ns.back();  // the n of the smooth clip it is compared with
  const double sort = sortMs(sortN);
  std::printf("\nstd::sort of the %zu vertices of the smooth pair at n=%zu by y: %.3f ms\n", 2 * sortN, sortN, sort);

  const double smoothAtMax = families[0].timings.back().ms;
  // Index 1 is n = 10000, because ns starts at 1000 and grows tenfold.
  const double smoothAt1e4 = families[0].timings[1].ms;
  std::printf("\nTargets\n");
  for (const Family& f : families) {
    const double e = exponent(ns, f.timings);
    std::printf("  scaling exponent of %-10s %6.3f  (at most 1.2)   %s\n", f.name, e, verdict(e <= 1.2));
  }
  const double sortRatio = smoothAtMax / sort;
  std::printf("  smooth clip at n=%zu / sort of its vertices  %6.2f  (at most 4)     %s\n", ns.back(), sortRatio,
              verdict(sortRatio <= 4));
  const double gridRatio = tenThousand.totalMs / smoothAt1e4;
  std::printf("  10000 cells of the 10^4 tract / one smooth clip at 10^4  %6.1f  (at most 200)   %s\n", gridRatio,
              verdict(gridRatio <= 200));
  // The verdicts are only printed; the exit status is 0 whether or not the targets are met.
  return 0;
}
