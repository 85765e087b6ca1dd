// Types and numeric margins shared by every file of the linear-algebra layer.
#pragma once

#include <cmath>
#include <cstdint>

#include "solver_export.h"

// Dimensions, indices, entry numbers, positions and lengths cross the interface as signed 64-bit
// numbers, so a negative value from a caller is seen and refused before it is stored in one of the
// unsigned 32-bit fields of the objects.
typedef int64_t LAIndex;

// Largest dimension, length or position the 32-bit fields hold.
constexpr LAIndex LAMaxIndex = UINT32_MAX;

// InstanceKind of an object: temporaries are made by the operators and destroyed by their consumer.
enum LAInstanceKind { LANormal = 0, LATemporary = 1 };

// ElOrder of a sparse matrix: each line of entries is a row or a column.
enum LAElOrder { LAByRows = 0, LAByColumns = 1 };

// One stored entry of a sparse line: Pos is the 1-based index of the other coordinate (0 = not set).
struct MatrixEntry {
  uint32_t Pos;
  double Val;
};

// Machine epsilon and smallest normalised double; a multiplier within 10 of them of one or of zero
// is taken as one or zero when an operator picks its shortcuts.
constexpr double LAEpsilon = 2.220446049250313e-16;
constexpr double LATiny = 2.2250738585072014e-308;

inline bool LAIsOne(double m) { return std::fabs(m - 1.0) < 10.0 * LAEpsilon; }
inline bool LAIsZero(double m) { return std::fabs(m) < 10.0 * LATiny; }
// True when a matrix's diagonal, upper and lower factors d, u and l are one factor: d not zero, and
// u and l equal to it.
inline bool LAOneFactor(double d, double u, double l) { return !LAIsZero(d) && LAIsOne(u / d) && LAIsOne(l / d); }
