// The host's Jacobian and source vector held by handle: creating, filling, reading back, zeroing and
// releasing them, as the native methods of JacSources do, over the plain linear-algebra layer.
// Host indices are 0-based and converted here; the entry index within a column passes unchanged.
#pragma once

#include <cstdint>

#include "bridge_status.h"
#include "linalg/qmatrix.h"
#include "linalg/vector.h"

namespace quav_bridge {

// The live matrix or vector behind a handle, or nullptr with status set to the failure that names
// the operation. Every operation that takes a handle resolves it here first.
QMatrix* liveMatrix(int64_t handle, const char* operation, BridgeStatus& status);
Vector* liveVector(int64_t handle, const char* operation, BridgeStatus& status);

// The Jacobian: dim x dim, not symmetric, stored by columns (an entry of column c holds its row).
BridgeResult<int64_t> createMatrix(int64_t dim);
// Handle 0 is accepted and does nothing.
BridgeStatus releaseMatrix(int64_t matrix);
// Gives the column `length` entries with no row and value 0.0, replacing its earlier ones.
BridgeStatus setColumnLength(int64_t matrix, int64_t column, int64_t length);
// Entry `entry` of the column gets the row and the value 0.0.
BridgeStatus setEntryRow(int64_t matrix, int64_t column, int64_t entry, int64_t row);
// Sets the value of the first entry of the column that lists the row.
BridgeStatus setMatrixValue(int64_t matrix, int64_t column, int64_t row, double value);
BridgeResult<double> getEntryValue(int64_t matrix, int64_t column, int64_t entry);
// J[row][column]; 0.0 when not stored, the last of two entries of one row when stored twice.
BridgeResult<double> getElement(int64_t matrix, int64_t column, int64_t row);

// The source vector of dim components, all 0.0.
BridgeResult<int64_t> createVector(int64_t dim);
// Handle 0 is accepted and does nothing.
BridgeStatus releaseVector(int64_t vector);
BridgeStatus setSourceValue(int64_t vector, int64_t index, double value);
BridgeResult<double> getSourceValue(int64_t vector, int64_t index);
BridgeStatus zeroSources(int64_t vector);

}  // namespace quav_bridge
