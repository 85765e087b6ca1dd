// Set operations on two polygons by scan-beam clipping, giving the outcome as contours with hole flags.
#pragma once

#include "polygon_records.h"

namespace geomclip {

// Combines subject and clip by the operation. Inside and outside follow the even-odd rule over each
// polygon's contours; input orientation and hole flags do not matter. Result contours have the
// interior to the right of travel (outer contours clockwise, holes anticlockwise, y upwards), each at
// least 3 vertices, the contour opened last first. result may be subject or clip. On a
// ClipAllocationError every argument, result included, is left as it was.
void clipPolygons(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip, ClipPolygon& result);

}  // namespace geomclip
