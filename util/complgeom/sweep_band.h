// The y range an intersection's sweep needs: from just below where the later polygon starts to just
// above where the earlier one ends, and the checks that make a sweep of that range alone give the
// same contours as a sweep of everything.
#pragma once

#include <limits>

#include "polygon_records.h"

namespace geomclip::sweep {

struct SweepBand {
  bool restricted = false;
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  double lowestY = 0.0;  // lowest vertex of both polygons, restricted bands only
};

// An intersection has no inside below the start or above the end of either polygon, so the sweep can
// begin just below the later start and stop just above the earlier end. The band is restricted only
// when that leaves vertices out and when nothing below it can make the full sweep's state differ
// from the one the restricted sweep sets up: every coordinate finite, no vertex close to either end,
// and no two vertex y below the band that are within the tolerance without being equal.
// Cost: two linear passes over the vertices of both polygons.
SweepBand intersectionBand(const ClipPolygon& subject, const ClipPolygon& clip, const IgnoredContours& ignored);

}  // namespace geomclip::sweep
