// Debugging dumps of a sparse matrix, exported for a developer to call from a debugger or a
// scratch build; nothing in the library calls them.
#pragma once

#include <cstdio>

#include "linalg/qmatrix.h"

// Every non-zero element on standard output, rows outer, one line "r<row>, c<column> <value>" with
// 0-based row and column.
QUAV_SOLVER_API void printArray(QMatrix* Q);
// Every element, one line per row, each element as " <value>".
QUAV_SOLVER_API void printFullArray(QMatrix* Q);

namespace quav_bridge {

// The same dumps to any stream.
void printArrayTo(std::FILE* out, QMatrix* Q);
void printFullArrayTo(std::FILE* out, QMatrix* Q);

}  // namespace quav_bridge
