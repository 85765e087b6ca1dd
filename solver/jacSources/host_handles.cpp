// The host's Jacobian and source vector: heap records of the layer's objects, registered by handle.
#include "host_handles.h"

#include <memory>
#include <new>

#include "linalg/errhandl.h"
#include "linalg/la_alloc.h"

namespace quav_bridge {
namespace {

const char* const MatrixName = "jacobian";
const char* const VectorName = "source";

// Records come from the layer's allocator, so that a failed request is seen (and can be provoked
// in tests) like any other storage request of the layer.
struct MatrixRecordDeleter {
  void operator()(QMatrix* record) const {
    Q_Destr(record);
    LAFree(record);
  }
};
struct VectorRecordDeleter {
  void operator()(Vector* record) const {
    V_Destr(record);
    LAFree(record);
  }
};
using MatrixRecord = std::unique_ptr<QMatrix, MatrixRecordDeleter>;
using VectorRecord = std::unique_ptr<Vector, VectorRecordDeleter>;

// Hands a constructed record to the registry; on failure the record is destroyed by its owner.
template <class Record>
BridgeResult<int64_t> registered(Record record, HandleKind kind) {
  BridgeResult<int64_t> result;
  result.status = pendingLAError();
  if (result.status.failed()) return result;
  try {
    result.value = registerHandle(kind, record.get());
  } catch (const std::bad_alloc&) {
    result.status = BridgeStatus::failure(LAExceptionText(LAOutOfMemory));
    return result;
  }
  record.release();
  return result;
}

// The result of a getter: the value, or 0.0 with the pending error's failure.
BridgeResult<double> readBack(double value) {
  BridgeResult<double> result;
  result.status = pendingLAError();
  result.value = result.status.failed() ? 0.0 : value;
  return result;
}

}  // namespace

QMatrix* liveMatrix(int64_t handle, const char* operation, BridgeStatus& status) {
  auto* matrix = static_cast<QMatrix*>(findHandle(handle, HandleKind::Matrix));
  if (matrix == nullptr) status = invalidHandle(HandleKind::Matrix, handle, operation);
  return matrix;
}

Vector* liveVector(int64_t handle, const char* operation, BridgeStatus& status) {
  auto* vector = static_cast<Vector*>(findHandle(handle, HandleKind::Vector));
  if (vector == nullptr) status = invalidHandle(HandleKind::Vector, handle, operation);
  return vector;
}

// ---------------------------------------------------------------------------------------------
// The Jacobian

BridgeResult<int64_t> createMatrix(int64_t dim) {
  auto* storage = static_cast<QMatrix*>(LAAllocZeroed(1, sizeof(QMatrix)));
  if (storage == nullptr) return {BridgeStatus::failure("Could not allocate matrix"), 0};
  Q_Constr(storage, MatrixName, dim, false, LAByColumns, LANormal, true);
  return registered(MatrixRecord(storage), HandleKind::Matrix);
}

BridgeStatus releaseMatrix(int64_t matrix) {
  if (matrix == 0) return BridgeStatus();
  auto* record = static_cast<QMatrix*>(unregisterHandle(matrix, HandleKind::Matrix));
  if (record == nullptr) return invalidHandle(HandleKind::Matrix, matrix, "releaseMatrix");
  MatrixRecordDeleter()(record);
  return pendingLAError();
}

BridgeStatus setColumnLength(int64_t matrix, int64_t column, int64_t length) {
  BridgeStatus status;
  QMatrix* q = liveMatrix(matrix, "setColumnLength", status);
  if (q == nullptr) return status;
  Q_SetLen(q, column + 1, length);
  return pendingLAError();
}

BridgeStatus setEntryRow(int64_t matrix, int64_t column, int64_t entry, int64_t row) {
  BridgeStatus status;
  QMatrix* q = liveMatrix(matrix, "setEntryRow", status);
  if (q == nullptr) return status;
  Q_SetEntry(q, column + 1, entry, row + 1, 0.0);
  return pendingLAError();
}

BridgeStatus setMatrixValue(int64_t matrix, int64_t column, int64_t row, double value) {
  BridgeStatus status;
  QMatrix* q = liveMatrix(matrix, "setMatrixValue", status);
  if (q == nullptr) return status;
  const LAIndex c = column + 1;
  const LAIndex r = row + 1;
  const LAIndex len = Q_GetLen(q, c);
  status = pendingLAError();
  if (status.failed()) return status;
  if (len == 0) {
    return BridgeStatus::failuref("In empty column %lld tried to set value in row %lld", static_cast<long long>(c),
                                  static_cast<long long>(r));
  }
  // Only a row of the matrix can be found: an entry whose row was never set (Pos 0) is not row -1.
  if (r >= 1 && r <= static_cast<LAIndex>(q->Dim)) {
    // The value changes in place; the column's order and its diagonal references stay valid.
    MatrixEntry* entries = q->El[c];
    for (LAIndex e = 0; e < len; ++e) {
      if (entries[e].Pos == r) {
        entries[e].Val = value;
        return BridgeStatus();
      }
    }
  }
  return BridgeStatus::failuref("Could not find row %lld in column %lld", static_cast<long long>(r),
                                static_cast<long long>(c));
}

BridgeResult<double> getEntryValue(int64_t matrix, int64_t column, int64_t entry) {
  BridgeStatus status;
  QMatrix* q = liveMatrix(matrix, "getEntryValue", status);
  if (q == nullptr) return {status, 0.0};
  return readBack(Q_GetVal(q, column + 1, entry));
}

BridgeResult<double> getElement(int64_t matrix, int64_t column, int64_t row) {
  BridgeStatus status;
  QMatrix* q = liveMatrix(matrix, "getElement", status);
  if (q == nullptr) return {status, 0.0};
  return readBack(Q_GetEl(q, row + 1, column + 1));
}

// ---------------------------------------------------------------------------------------------
// The source vector

BridgeResult<int64_t> createVector(int64_t dim) {
  auto* storage = static_cast<Vector*>(LAAllocZeroed(1, sizeof(Vector)));
  if (storage == nullptr) return {BridgeStatus::failure("Could not allocate vector"), 0};
  // The components start at 0.0 (components the host forgets to set read as no source), in pages
  // touched only as the host sets them.
  V_Constr(storage, VectorName, dim, LANormal, true);
  return registered(VectorRecord(storage), HandleKind::Vector);
}

BridgeStatus releaseVector(int64_t vector) {
  if (vector == 0) return BridgeStatus();
  auto* record = static_cast<Vector*>(unregisterHandle(vector, HandleKind::Vector));
  if (record == nullptr) return invalidHandle(HandleKind::Vector, vector, "releaseVector");
  VectorRecordDeleter()(record);
  return pendingLAError();
}

BridgeStatus setSourceValue(int64_t vector, int64_t index, double value) {
  BridgeStatus status;
  Vector* v = liveVector(vector, "setSourceValue", status);
  if (v == nullptr) return status;
  V_SetCmp(v, index + 1, value);
  return pendingLAError();
}

BridgeResult<double> getSourceValue(int64_t vector, int64_t index) {
  BridgeStatus status;
  Vector* v = liveVector(vector, "getSourceValue", status);
  if (v == nullptr) return {status, 0.0};
  return readBack(V_GetCmp(v, index + 1));
}

BridgeStatus zeroSources(int64_t vector) {
  BridgeStatus status;
  Vector* v = liveVector(vector, "zeroSources", status);
  if (v == nullptr) return status;
  V_SetAllCmp(v, 0.0);
  return pendingLAError();
}

}  // namespace quav_bridge
