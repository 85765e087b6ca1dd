// Matrix: construction and destruction, entries, element lookup and sorting of a rectangular matrix.
#include "matrix.h"

#include <algorithm>

#include "errhandl.h"
#include "la_alloc.h"

namespace {

// A line number is valid from 1 to the line count, since slot 0 of Len and El is allocated but
// never used.
bool ValidLine(const Matrix* M, LAIndex roc) { return roc >= 1 && roc <= M_LineCount(M); }

// Entry numbers are 0-based and must lie below the line's current length, so a line set to length
// 0 accepts no entry.
bool ValidEntry(const Matrix* M, LAIndex roc, LAIndex entry) {
  return ValidLine(M, roc) && entry >= 0 && entry < static_cast<LAIndex>(M->Len[roc]);
}

// Positions run over the other dimension: columns of a row, rows of a column.
LAIndex PosLimit(const Matrix* M) { return M->ElOrder == LAByRows ? M->ClmDim : M->RowDim; }

// Each line's entries are freed before the arrays that point to them. The pointers are reset to
// nullptr, so a second release, or an M_Destr after a failed M_Constr, frees nothing twice.
void ReleaseStructure(Matrix* M) {
  if (M->El != nullptr) {
    for (LAIndex i = 1; i <= M_LineCount(M); ++i) LAFree(M->El[i]);
  }
  LAFree(M->Len);
  LAFree(M->El);
  LAFree(M->ElSorted);
  M->Len = nullptr;
  M->El = nullptr;
  M->ElSorted = nullptr;
}

}  // namespace

// M_Constr leaves M in a state M_Destr accepts on every path. Start from a zeroed Matrix and copy
// the name even when the dimensions are refused, so the error report and M_Destr have something to
// work with.
void M_Constr(Matrix* M, const char* name, LAIndex rowDim, LAIndex clmDim, int elOrder, int instanceKind,
              bool ownsData) {
  *M = Matrix{};
  M->ElOrder = elOrder;
  M->InstanceKind = instanceKind;
  M->Multiplier = 1.0;
  M->OwnsData = ownsData;

  // The dimensions are checked as signed 64-bit values before the narrowing to uint32_t. For
  // example, -1 or 2^32 is refused here instead of wrapping.
  bool dimValid = rowDim >= 0 && rowDim <= LAMaxIndex && clmDim >= 0 && clmDim <= LAMaxIndex;
  if (!dimValid) LAError(LAIndexOutOfRange, "M_Constr", name, nullptr, nullptr);
  M->Name = LACopyText(name);
  if (M->Name == nullptr) LAError(LAOutOfMemory, "M_Constr", name, nullptr, nullptr);
  // With refused dimensions, RowDim and ClmDim stay at 0 from the zeroed start.
  if (!dimValid) return;

  // A matrix that does not own its data records its dimensions and allocates no line arrays.
  if (!ownsData) {
    M->RowDim = static_cast<uint32_t>(rowDim);
    M->ClmDim = static_cast<uint32_t>(clmDim);
    return;
  }
  // A name copy that failed above leaves an error pending, so the arrays are not allocated.
  if (LAResult() != LANoError) return;
  // One slot is added for the unused index 0. For example, 3 rows stored by rows gives 4 places.
  size_t places = static_cast<size_t>(elOrder == LAByRows ? rowDim : clmDim) + 1;
  if (!LAMachineHolds(places, sizeof(*M->Len) + sizeof(*M->El))) {
    LAError(LAOutOfMemory, "M_Constr", name, nullptr, nullptr);
    return;
  }
  // Zeroed storage makes each line start with length 0 and no entries.
  M->Len = static_cast<uint32_t*>(LAAllocZeroed(places, sizeof(uint32_t)));
  M->El = static_cast<MatrixEntry**>(LAAllocZeroed(places, sizeof(MatrixEntry*)));
  M->ElSorted = static_cast<bool*>(LAAllocZeroed(1, sizeof(bool)));
  // If any one of the three requests fails, all three are released, so the matrix never holds a
  // partial structure.
  if (M->Len == nullptr || M->El == nullptr || M->ElSorted == nullptr) {
    ReleaseStructure(M);
    LAError(LAOutOfMemory, "M_Constr", name, nullptr, nullptr);
    return;
  }
  M->RowDim = static_cast<uint32_t>(rowDim);
  M->ClmDim = static_cast<uint32_t>(clmDim);
}

// The name is always freed. The line structure is freed only when M owns it.
void M_Destr(Matrix* M) {
  LAFree(M->Name);
  M->Name = nullptr;
  if (M->OwnsData) ReleaseStructure(M);
}

void M_SetName(Matrix* M, const char* name) {
  if (LAResult() != LANoError) return;
  // The new copy is made before the old name is freed, so a failed copy keeps the old name.
  char* copy = LACopyText(name);
  if (copy == nullptr) {
    LAError(LAOutOfMemory, "M_SetName", name, nullptr, nullptr);
    return;
  }
  LAFree(M->Name);
  M->Name = copy;
}

const char* M_GetName(Matrix* M) {
  // An empty text is returned while an error is pending or when no name was stored.
  if (LAResult() != LANoError || M->Name == nullptr) return "";
  return M->Name;
}

LAIndex M_GetRowDim(Matrix* M) { return LAResult() != LANoError ? 0 : M->RowDim; }

LAIndex M_GetClmDim(Matrix* M) { return LAResult() != LANoError ? 0 : M->ClmDim; }

int M_GetElOrder(Matrix* M) { return LAResult() != LANoError ? 0 : M->ElOrder; }

void M_SetLen(Matrix* M, LAIndex roc, LAIndex len) {
  if (LAResult() != LANoError) return;
  // Only a normal matrix may be resized; a temporary is refused.
  if (M->InstanceKind != LANormal) {
    LAError(LANotLValue, "M_SetLen", M_GetName(M), nullptr, nullptr);
    return;
  }
  if (!ValidLine(M, roc) || len < 0 || len > LAMaxIndex) {
    LAError(LAIndexOutOfRange, "M_SetLen", M_GetName(M), nullptr, nullptr);
    return;
  }
  // The old entries are discarded before the new block is requested. If the request fails, the
  // line is left at length 0 rather than at its old length.
  if (M->ElSorted != nullptr) *M->ElSorted = false;
  LAFree(M->El[roc]);
  M->El[roc] = nullptr;
  M->Len[roc] = 0;
  if (len == 0) return;
  // Every entry starts with row 0 and value 0.0, whose bytes are all zero.
  auto* entries = static_cast<MatrixEntry*>(LAAllocZeroed(static_cast<size_t>(len), sizeof(MatrixEntry)));
  if (entries == nullptr) {
    LAError(LAOutOfMemory, "M_SetLen", M_GetName(M), nullptr, nullptr);
    return;
  }
  M->El[roc] = entries;
  M->Len[roc] = static_cast<uint32_t>(len);
}

LAIndex M_GetLen(Matrix* M, LAIndex roc) {
  if (LAResult() != LANoError) return 0;
  if (!ValidLine(M, roc)) {
    LAError(LAIndexOutOfRange, "M_GetLen", M_GetName(M), nullptr, nullptr);
    return 0;
  }
  return M->Len[roc];
}

void M_SetEntry(Matrix* M, LAIndex roc, LAIndex entry, LAIndex pos, double val) {
  if (LAResult() != LANoError) return;
  if (!ValidEntry(M, roc, entry) || pos < 1 || pos > PosLimit(M)) {
    LAError(LAIndexOutOfRange, "M_SetEntry", M_GetName(M), nullptr, nullptr);
    return;
  }
  MatrixEntry& e = M->El[roc][entry];
  // Only a change of position clears the sorted flag. A new value at the same position keeps the
  // order.
  if (e.Pos != pos && M->ElSorted != nullptr) *M->ElSorted = false;
  e.Pos = static_cast<uint32_t>(pos);
  e.Val = val;
}

LAIndex M_GetPos(Matrix* M, LAIndex roc, LAIndex entry) {
  if (LAResult() != LANoError) return 0;
  if (!ValidEntry(M, roc, entry)) {
    LAError(LAIndexOutOfRange, "M_GetPos", M_GetName(M), nullptr, nullptr);
    return 0;
  }
  return M->El[roc][entry].Pos;
}

double M_GetVal(Matrix* M, LAIndex roc, LAIndex entry) {
  if (LAResult() != LANoError) return 0.0;
  if (!ValidEntry(M, roc, entry)) {
    LAError(LAIndexOutOfRange, "M_GetVal", M_GetName(M), nullptr, nullptr);
    return 0.0;
  }
  return M->El[roc][entry].Val;
}

void M_AddVal(Matrix* M, LAIndex roc, LAIndex entry, double val) {
  if (LAResult() != LANoError) return;
  if (!ValidEntry(M, roc, entry)) {
    LAError(LAIndexOutOfRange, "M_AddVal", M_GetName(M), nullptr, nullptr);
    return;
  }
  M->El[roc][entry].Val += val;
}

// M_GetEl looks up an element by row and column through a linear scan of one line.
double M_GetEl(Matrix* M, LAIndex row, LAIndex clm) {
  if (LAResult() != LANoError) return 0.0;
  if (row < 1 || row > static_cast<LAIndex>(M->RowDim) || clm < 1 || clm > static_cast<LAIndex>(M->ClmDim)) {
    LAError(LAIndexOutOfRange, "M_GetEl", M_GetName(M), nullptr, nullptr);
    return 0.0;
  }
  bool byRows = M->ElOrder == LAByRows;
  LAIndex line = byRows ? row : clm, pos = byRows ? clm : row;
  double value = 0.0;
  // The whole line is scanned and the last match wins. For example, with positions (2, 5, 2) and
  // values (1, 3, 4), position 2 gives 4; a position that is absent gives 0.
  for (LAIndex e = 0; e < M->Len[line]; ++e) {
    if (M->El[line][e].Pos == pos) value = M->El[line][e].Val;
  }
  return value;
}

void M_SortEl(Matrix* M) {
  // The sort is skipped when the flag shows the lines are already sorted, or when no flag was
  // allocated.
  if (LAResult() != LANoError || M->ElSorted == nullptr || *M->ElSorted) return;
  for (LAIndex i = 1; i <= M_LineCount(M); ++i) {
    MatrixEntry* line = M->El[i];
    std::sort(line, line + M->Len[i], [](const MatrixEntry& a, const MatrixEntry& b) { return a.Pos < b.Pos; });
  }
  *M->ElSorted = true;
}

void M_Lock(Matrix* M) {
  if (M != nullptr) ++M->LockCount;
}

void M_Unlock(Matrix* M) {
  if (M == nullptr) return;
  --M->LockCount;
  // A temporary is destroyed and its block freed when its last lock is released.
  if (M->InstanceKind == LATemporary && M->LockCount <= 0) {
    M_Destr(M);
    LAFree(M);
  }
}
