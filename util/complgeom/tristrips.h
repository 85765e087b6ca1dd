// Set operations on two polygons given as triangle strips, and a single polygon cut into strips.
#pragma once

#include "polygon_records.h"

namespace geomclip {

// Runs the scan-beam sweep of clipPolygons and covers the outcome with triangle strips: every three
// consecutive vertices of a strip form one triangle. Strips of fewer than 3 vertices are dropped. On a
// ClipAllocationError the result is left as it was.
void clipPolygonsToStrips(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip, StripSet& result);

// The polygon's own region (even-odd over its contours) as triangle strips.
void polygonToStrips(const ClipPolygon& polygon, StripSet& result);

}  // namespace geomclip
