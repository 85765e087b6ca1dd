// Synthetic compartment networks like the host's: a grid of volume elements, each with ten media,
// first-order transfers within a cell, advection to neighbouring cells, degradation, and a few
// constant sources; one last compartment gathers every loss, so that content plus losses must equal
// what the sources emitted. Rates are per day and span eight orders of magnitude.
#pragma once

#include <string>
#include <vector>

namespace quav_bench {

// Media of a cell, in the order their compartments are numbered within it.
enum Medium { Air, SurfaceWater, Sediment, SurfaceSoil, RootZoneSoil, VadoseZone, Groundwater, Leaf, Stem, Root,
              MediaPerCell };

struct Transfer {
  int row;       // 0-based compartment the mass goes to
  double value;  // the Jacobian entry: the rate, or minus the total loss rate on the diagonal
};

struct CompartmentNetwork {
  int rows = 0, columns = 0;               // the grid of cells
  int compartments = 0;                    // rows · columns · MediaPerCell, then the loss compartment
  std::vector<std::vector<Transfer>> jacobian;  // by column (the compartment the mass leaves)
  std::vector<double> source;              // per day
  int entries() const;
  int lossCompartment() const { return compartments - 1; }
};

// A grid of `cells` cells as near square as the count allows (rows the largest divisor up to √cells).
CompartmentNetwork buildNetwork(int cells);

}  // namespace quav_bench
