// Building the synthetic network: each transfer out of a compartment adds its rate below the
// diagonal of its column (at the receiving compartment) and subtracts it on the diagonal, so every
// column sums to zero and mass is only ever moved, never made.
#include "compartment_network.h"

#include <cmath>
#include <map>

namespace quav_bench {
namespace {

// Rates per day, from air advection (10^3) to sediment burial (10^-5).
constexpr double WindEast = 1e3, WindOther = 2e2;  // air to each neighbouring cell (or out of the grid)
constexpr double AirReaction = 1.0;

// The same small deterministic jitter for every build of one grid.
double jitter(int r, int c) {
  unsigned h = static_cast<unsigned>(r) * 73856093u ^ static_cast<unsigned>(c) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h % 1000) / 1000.0;
}

class Builder {
 public:
  Builder(CompartmentNetwork& net) : net_(net) {}

  int at(int r, int c, Medium m) const { return (r * net_.columns + c) * MediaPerCell + m; }

  // Mass moves from compartment `from` to `to` (the loss compartment for a loss) at `rate`.
  void move(int from, int to, double rate) {
    pending_[from][to] += rate;
    pending_[from][from] -= rate;
  }
  void lose(int from, double rate) { move(from, net_.lossCompartment(), rate); }

  // Downhill: the lowest of the four neighbours below this cell, or none at the outlet.
  bool downhill(int r, int c, int& rd, int& cd) const {
    double lowest = elevation(r, c);
    bool found = false;
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int k = 0; k < 4; ++k) {
      const int rn = r + dr[k], cn = c + dc[k];
      if (rn < 0 || cn < 0 || rn >= net_.rows || cn >= net_.columns) continue;
      if (elevation(rn, cn) < lowest) lowest = elevation(rn, cn), rd = rn, cd = cn, found = true;
    }
    return found;
  }

  void finish() {
    net_.jacobian.assign(static_cast<size_t>(net_.compartments), {});
    for (const auto& [from, targets] : pending_) {
      // The diagonal first, then the receiving compartments in increasing order.
      net_.jacobian[from].push_back({from, targets.at(from)});
      for (const auto& [to, rate] : targets)
        if (to != from) net_.jacobian[from].push_back({to, rate});
    }
  }

 private:
  static double elevation(int r, int c) { return r + c + 0.5 * jitter(r, c); }

  CompartmentNetwork& net_;
  std::map<int, std::map<int, double>> pending_;
};

}  // namespace

int CompartmentNetwork::entries() const {
  int count = 0;
  for (const auto& column : jacobian) count += static_cast<int>(column.size());
  return count;
}

CompartmentNetwork buildNetwork(int cells) {
  CompartmentNetwork net;
  int rows = static_cast<int>(std::sqrt(static_cast<double>(cells)));
  while (rows > 1 && cells % rows != 0) --rows;
  net.rows = rows;
  net.columns = cells / rows;
  net.compartments = cells * MediaPerCell + 1;
  net.source.assign(static_cast<size_t>(net.compartments), 0.0);
  Builder b(net);

  for (int r = 0; r < net.rows; ++r) {
    for (int c = 0; c < net.columns; ++c) {
      const int air = b.at(r, c, Air), water = b.at(r, c, SurfaceWater), sediment = b.at(r, c, Sediment),
                soil = b.at(r, c, SurfaceSoil), rootZone = b.at(r, c, RootZoneSoil),
                vadose = b.at(r, c, VadoseZone), ground = b.at(r, c, Groundwater), leaf = b.at(r, c, Leaf),
                stem = b.at(r, c, Stem), root = b.at(r, c, Root);
      // Air: advection to all four neighbours (a prevailing wind to the east), out of the grid at
      // its edges; deposition, uptake by leaves, reaction.
      const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
      for (int k = 0; k < 4; ++k) {
        const int rn = r + dr[k], cn = c + dc[k];
        const double wind = k == 3 ? WindEast : WindOther;
        if (rn < 0 || cn < 0 || rn >= net.rows || cn >= net.columns) {
          b.lose(air, wind);
        } else {
          b.move(air, b.at(rn, cn, Air), wind);
        }
      }
      b.move(air, water, 0.1);
      b.move(air, soil, 0.1);
      b.move(air, leaf, 0.05);
      b.lose(air, AirReaction);
      // Surface water: volatilisation, settling, flow downhill (out of the grid at the outlet).
      int rd = 0, cd = 0;
      b.move(water, air, 0.1);
      b.move(water, sediment, 0.01);
      if (b.downhill(r, c, rd, cd)) {
        b.move(water, b.at(rd, cd, SurfaceWater), 10.0);
        b.move(ground, b.at(rd, cd, Groundwater), 1e-3);
      } else {
        b.lose(water, 10.0);
        b.lose(ground, 1e-3);
      }
      b.lose(water, 0.01);
      // Sediment: resuspension, burial and degradation.
      b.move(sediment, water, 1e-3);
      b.lose(sediment, 1e-5 + 1e-4);
      // Soil layers: volatilisation, runoff, leaching down to groundwater, root uptake.
      b.move(soil, air, 0.01);
      b.move(soil, water, 1e-3);
      b.move(soil, rootZone, 1e-3);
      b.lose(soil, 1e-3);
      b.move(rootZone, vadose, 1e-4);
      b.move(rootZone, root, 1e-3);
      b.lose(rootZone, 1e-4);
      b.move(vadose, ground, 1e-4);
      b.lose(vadose, 1e-5);
      b.move(ground, water, 1e-4);
      b.lose(ground, 1e-5);
      // Plants: leaves exchange with air and drop to the soil; the stem feeds the leaves, the root
      // the stem.
      b.move(leaf, air, 0.01);
      b.move(leaf, soil, 1e-3);
      b.lose(leaf, 0.01);
      b.move(stem, leaf, 1e-3);
      b.lose(stem, 1e-3);
      b.move(root, stem, 1e-3);
      b.move(root, rootZone, 1e-4);
      b.lose(root, 1e-4);
    }
  }
  b.finish();

  // Five stacks emitting to air and two landfills to the surface soil, g/day.
  for (int k = 0; k < 5; ++k) {
    const int r = (net.rows * (2 * k + 1)) / 10, c = (net.columns * (3 * k + 1)) / 16;
    net.source[static_cast<size_t>(b.at(r, c, Air))] += 1000.0 * (k + 1);
  }
  net.source[static_cast<size_t>(b.at(net.rows / 3, net.columns / 2, SurfaceSoil))] += 250.0;
  net.source[static_cast<size_t>(b.at(2 * net.rows / 3, net.columns / 4, SurfaceSoil))] += 120.0;
  return net;
}

}  // namespace quav_bench
