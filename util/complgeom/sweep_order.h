// The tolerant orderings of the sweep (beam levels, minima levels, bounds at a minimum, crossings in
// a beam), computed by sorting, with exactly the outcome of inserting the values one at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace geomclip::sweep {

// Neither value exceeds the other by more than the tolerance.
bool level(double a, double b);

// The beam levels: values arrive in order and one is kept unless it is level with a value already
// kept; the kept values, ascending. Sets nearTies when two arrivals are level without being equal,
// the only case where the order of arrival decides what is kept.
// Sizes: one arrival per kept vertex of both polygons (10^3-10^7), once per clip.
std::vector<double> beamLevels(const std::vector<double>& arrivals, bool& nearTies);

// The minima levels: an arrival joins the lowest level already made that it is level with, else it
// makes a new one at its own value. levelOf[i] is arrival i's level; levels ascending.
// Sizes: one arrival per bound (up to half the vertex count), once per clip.
void minimaLevels(const std::vector<double>& arrivals, std::vector<double>& levels,
                  std::vector<std::uint32_t>& levelOf);

// Key of an element placed by tolerant insertion: it goes before the first element already placed
// whose primary exceeds its own, or whose primary equals its own (within the tolerance) and whose
// secondary exceeds its own; otherwise at the end.
struct TolerantKey {
  double primary;
  double secondary;
};

// The order (arrival indices) that inserting keys[0], keys[1], ... one at a time gives.
// Used for the bounds that start at one minimum (sizes 2 to 10^6) and for the crossings of one beam
// (0 to 10^6, usually 0 to 2), once per minimum and once per beam.
void tolerantInsertionOrder(const std::vector<TolerantKey>& keys, std::vector<std::uint32_t>& order);

}  // namespace geomclip::sweep
