// QMatrix: construction and destruction, entries, element lookup, sorting, the diagonal, the null space.
#include "qmatrix.h"

#include <algorithm>

#include "errhandl.h"
#include "la_alloc.h"

// Stands in for a missing diagonal, so that DiagEl[i] points to an entry for every line after
// Q_AllocInvDiagEl.
const MatrixEntry ZeroEl = {0, 0.0};

namespace {

// Lines and positions are numbered 1..Dim. The per-line arrays have Dim+1 places, and place 0 is
// not used.
bool ValidLine(const QMatrix* Q, LAIndex roc) { return roc >= 1 && roc <= static_cast<LAIndex>(Q->Dim); }

// Entries within a line are numbered from 0 to Len−1.
bool ValidEntry(const QMatrix* Q, LAIndex roc, LAIndex entry) {
  return ValidLine(Q, roc) && entry >= 0 && entry < static_cast<LAIndex>(Q->Len[roc]);
}

// A changed structure invalidates the order and the diagonal references (which could otherwise
// point into a released line).
void StructureChanged(QMatrix* Q) {
  // A view made without data has no State until its maker shares one, so there is nothing to
  // invalidate.
  if (Q->State == nullptr) return;
  Q->State->ElSorted = false;
  // Forces Q_AllocInvDiagEl to look for the diagonals again.
  Q->State->DiagElAlloc = false;
}

// Frees the lines, the caches, the factor and the kernel arrays, then resets every pointer and
// flag, so the matrix reads as empty.
void ReleaseStructure(QMatrix* Q) {
  if (Q->El != nullptr) {
    // After a failed AllocateStructure, Dim is still 0 from Q_Constr's reset, so no line is
    // visited.
    for (LAIndex i = 1; i <= Q->Dim; ++i) LAFree(Q->El[i]);
  }
  // Reads ILUExists before State itself is freed below. The factor's own structure goes first,
  // then its record.
  if (Q->State != nullptr && Q->State->ILUExists && Q->ILU != nullptr) Q_Destr(Q->ILU);
  LAFree(Q->Len);
  LAFree(Q->El);
  LAFree(Q->State);
  LAFree(Q->DiagEl);
  LAFree(Q->InvDiagEl);
  LAFree(Q->ILU);
  LAFree(Q->RightKerCmp);
  LAFree(Q->LeftKerCmp);
  Q->Len = nullptr;
  Q->El = nullptr;
  Q->State = nullptr;
  Q->DiagEl = nullptr;
  Q->InvDiagEl = nullptr;
  Q->ILU = nullptr;
  Q->RightKerCmp = nullptr;
  Q->LeftKerCmp = nullptr;
  Q->UnitRightKer = false;
  Q->UnitLeftKer = false;
}

// Allocates the per-line arrays, the shared state and the factor's record for Dim lines; on any
// failure releases what it obtained and leaves the matrix empty.
bool AllocateStructure(QMatrix* Q, LAIndex dim) {
  // Index 0 is unused, so dim 5 needs 6 places.
  size_t places = static_cast<size_t>(dim) + 1;
  // Checks the total size before allocating anything. On false, Q_Constr raises LAOutOfMemory.
  if (!LAMachineHolds(places, sizeof(*Q->Len) + sizeof(*Q->El) + sizeof(*Q->DiagEl) + sizeof(*Q->InvDiagEl))) {
    return false;
  }
  // Zeroed, so every line starts with length 0 and no entries.
  Q->Len = static_cast<uint32_t*>(LAAllocZeroed(places, sizeof(uint32_t)));
  Q->El = static_cast<MatrixEntry**>(LAAllocZeroed(places, sizeof(MatrixEntry*)));
  Q->DiagEl = static_cast<const MatrixEntry**>(LAAllocZeroed(places, sizeof(MatrixEntry*)));
  Q->InvDiagEl = static_cast<double*>(LAAllocZeroed(places, sizeof(double)));
  Q->State = static_cast<QMatrixState*>(LAAllocZeroed(1, sizeof(QMatrixState)));
  // Only the factor's record is allocated here. ILUExists stays false until a factor is built.
  Q->ILU = static_cast<QMatrix*>(LAAllocZeroed(1, sizeof(QMatrix)));
  if (Q->Len == nullptr || Q->El == nullptr || Q->DiagEl == nullptr || Q->InvDiagEl == nullptr ||
      Q->State == nullptr || Q->ILU == nullptr) {
    // Frees whatever was obtained before the failure.
    ReleaseStructure(Q);
    return false;
  }
  // Dim is set only on success, so a failed matrix has no lines.
  Q->Dim = static_cast<uint32_t>(dim);
  Q->State->ElSorted = false;
  Q->State->DiagElAlloc = false;
  // The diagonal counts as having a zero until Q_AllocInvDiagEl has checked it.
  Q->State->ZeroInDiag = true;
  Q->State->ILUExists = false;
  return true;
}

// The normalised kernel vector into *cmp with its unit flag; nothing when its norm vanishes.
bool SetKernel(Vector* kernel, bool* unit, double** cmp) {
  // The kernel is read at indices 1..dim. An empty kernel stores nothing and counts as success.
  LAIndex dim = kernel->Dim;
  if (dim == 0) return true;
  const double* c = kernel->Cmp;
  double sum = 0.0;
  for (LAIndex i = 1; i <= dim; ++i) sum += c[i];
  // A constant kernel is stored only as the unit flag. For example, (2, 2, 2) has mean 2 and each
  // ratio 1.
  double mean = sum / static_cast<double>(dim);
  // A mean near zero is not used as a divisor, so such kernels go on to normalisation.
  if (std::fabs(mean) >= 10.0 * LATiny) {
    bool constant = true;
    for (LAIndex i = 1; i <= dim && constant; ++i) constant = std::fabs(c[i] / mean - 1.0) < 10.0 * LAEpsilon;
    if (constant) {
      *unit = true;
      return true;
    }
  }
  double squares = 0.0;
  for (LAIndex i = 1; i <= dim; ++i) squares += c[i] * c[i];
  double norm = std::sqrt(squares);
  // A kernel with nearly zero norm stores nothing. Q_KerDefined then reports no kernel.
  if (norm < 10.0 * LATiny) return true;
  *cmp = static_cast<double*>(LAAlloc(static_cast<size_t>(dim) + 1, sizeof(double)));
  if (*cmp == nullptr) return false;
  (*cmp)[0] = 0.0;
  // Normalised to unit length: (3, 4) has norm 5 and becomes (0.6, 0.8).
  for (LAIndex i = 1; i <= dim; ++i) (*cmp)[i] = c[i] / norm;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, destruction, names

void Q_Constr(QMatrix* Q, const char* name, LAIndex dim, bool symmetry, int elOrder, int instanceKind,
              bool ownsData) {
  *Q = QMatrix{};
  // The reset above cleared every pointer, so the fields below are set on a zeroed matrix.
  Q->Symmetry = symmetry;
  Q->ElOrder = elOrder;
  Q->InstanceKind = instanceKind;
  Q->LockCount = 0;
  // A new matrix reads its entries unscaled in all three parts.
  Q->MultiplierD = Q->MultiplierU = Q->MultiplierL = 1.0;
  Q->OwnsData = ownsData;

  // The name is still copied when dim is out of range.
  bool dimValid = dim >= 0 && dim <= LAMaxIndex;
  if (!dimValid) LAError(LAIndexOutOfRange, "Q_Constr", name, nullptr, nullptr);
  Q->Name = LACopyText(name);
  if (Q->Name == nullptr) LAError(LAOutOfMemory, "Q_Constr", name, nullptr, nullptr);
  // An invalid dimension leaves the matrix without structure.
  if (!dimValid) return;

  if (!ownsData) {
    Q->Dim = static_cast<uint32_t>(dim);  // the view's maker copies the shared structure
    return;
  }
  // A pending error, including a failed name copy, skips the allocation.
  if (LAResult() != LANoError) return;
  if (!AllocateStructure(Q, dim)) LAError(LAOutOfMemory, "Q_Constr", name, nullptr, nullptr);
}

// Only an owner releases the structure. A view leaves the shared arrays to their owner.
void Q_Destr(QMatrix* Q) {
  LAFree(Q->Name);
  Q->Name = nullptr;
  if (Q->OwnsData) ReleaseStructure(Q);
  LAFree(Q->EigenvalInfo);
  Q->EigenvalInfo = nullptr;
}

void Q_SetName(QMatrix* Q, const char* name) {
  // While an error is pending, the name stays as it was.
  if (LAResult() != LANoError) return;
  char* copy = LACopyText(name);
  if (copy == nullptr) {
    LAError(LAOutOfMemory, "Q_SetName", name, nullptr, nullptr);
    return;
  }
  // The old name is freed only after the copy succeeded, so a failure keeps it.
  LAFree(Q->Name);
  Q->Name = copy;
}

const char* Q_GetName(QMatrix* Q) {
  // While an error is pending, names read as empty, even for named matrices.
  if (LAResult() != LANoError || Q->Name == nullptr) return "";
  return Q->Name;
}

// Dimension, symmetry and order read as neutral values while an error is pending.
LAIndex Q_GetDim(QMatrix* Q) { return LAResult() != LANoError ? 0 : Q->Dim; }

bool Q_GetSymmetry(QMatrix* Q) { return LAResult() != LANoError ? false : Q->Symmetry; }

int Q_GetElOrder(QMatrix* Q) { return LAResult() != LANoError ? 0 : Q->ElOrder; }

// ---------------------------------------------------------------------------------------------
// Entries

void Q_SetLen(QMatrix* Q, LAIndex roc, LAIndex len) {
  if (LAResult() != LANoError) return;
  // Only normal matrices can be given entries. Views and temporaries raise LANotLValue.
  if (Q->InstanceKind != LANormal) {
    LAError(LANotLValue, "Q_SetLen", Q_GetName(Q), nullptr, nullptr);
    return;
  }
  if (!ValidLine(Q, roc) || len < 0 || len > LAMaxIndex) {
    LAError(LAIndexOutOfRange, "Q_SetLen", Q_GetName(Q), nullptr, nullptr);
    return;
  }
  // The old line is freed before the new allocation, so on failure the line is left empty with
  // length 0.
  StructureChanged(Q);
  LAFree(Q->El[roc]);
  Q->El[roc] = nullptr;
  Q->Len[roc] = 0;
  if (len == 0) return;
  // Every entry starts as ZeroEl (row 0, value 0.0), whose bytes are all zero.
  auto* entries = static_cast<MatrixEntry*>(LAAllocZeroed(static_cast<size_t>(len), sizeof(MatrixEntry)));
  if (entries == nullptr) {
    LAError(LAOutOfMemory, "Q_SetLen", Q_GetName(Q), nullptr, nullptr);
    return;
  }
  Q->El[roc] = entries;
  Q->Len[roc] = static_cast<uint32_t>(len);
}

LAIndex Q_GetLen(QMatrix* Q, LAIndex roc) {
  if (LAResult() != LANoError) return 0;
  if (!ValidLine(Q, roc)) {
    LAError(LAIndexOutOfRange, "Q_GetLen", Q_GetName(Q), nullptr, nullptr);
    return 0;
  }
  return Q->Len[roc];
}

void Q_SetEntry(QMatrix* Q, LAIndex roc, LAIndex entry, LAIndex pos, double val) {
  if (LAResult() != LANoError) return;
  // The entry must exist in line roc, and its position must lie in 1..Dim.
  if (!ValidEntry(Q, roc, entry) || pos < 1 || pos > static_cast<LAIndex>(Q->Dim)) {
    LAError(LAIndexOutOfRange, "Q_SetEntry", Q_GetName(Q), nullptr, nullptr);
    return;
  }
  MatrixEntry& e = Q->El[roc][entry];
  // Only a new position changes the structure and drops the order and diagonal caches.
  if (e.Pos != pos) StructureChanged(Q);
  e.Pos = static_cast<uint32_t>(pos);
  e.Val = val;
}

LAIndex Q_GetPos(QMatrix* Q, LAIndex roc, LAIndex entry) {
  if (LAResult() != LANoError) return 0;
  if (!ValidEntry(Q, roc, entry)) {
    LAError(LAIndexOutOfRange, "Q_GetPos", Q_GetName(Q), nullptr, nullptr);
    return 0;
  }
  return Q->El[roc][entry].Pos;
}

double Q_GetVal(QMatrix* Q, LAIndex roc, LAIndex entry) {
  if (LAResult() != LANoError) return 0.0;
  if (!ValidEntry(Q, roc, entry)) {
    LAError(LAIndexOutOfRange, "Q_GetVal", Q_GetName(Q), nullptr, nullptr);
    return 0.0;
  }
  return Q->El[roc][entry].Val;
}

void Q_AddVal(QMatrix* Q, LAIndex roc, LAIndex entry, double val) {
  if (LAResult() != LANoError) return;
  if (!ValidEntry(Q, roc, entry)) {
    LAError(LAIndexOutOfRange, "Q_AddVal", Q_GetName(Q), nullptr, nullptr);
    return;
  }
  // Adds to the stored value, without applying multipliers.
  Q->El[roc][entry].Val += val;
}

double Q_GetEl(QMatrix* Q, LAIndex row, LAIndex clm) {
  if (LAResult() != LANoError) return 0.0;
  if (!ValidLine(Q, row) || !ValidLine(Q, clm)) {
    LAError(LAIndexOutOfRange, "Q_GetEl", Q_GetName(Q), nullptr, nullptr);
    return 0.0;
  }
  // A symmetric matrix holds (row, clm) and (clm, row) once, in the upper triangle.
  LAIndex line, pos;
  bool byRows = Q->ElOrder == LAByRows;
  if (Q->Symmetry) {
    LAIndex upperRow = std::min(row, clm), upperClm = std::max(row, clm);
    line = byRows ? upperRow : upperClm;
    pos = byRows ? upperClm : upperRow;
  } else {
    line = byRows ? row : clm;
    pos = byRows ? clm : row;
  }
  double value = 0.0;
  // A linear scan, so the line need not be sorted. With duplicate positions the last one found
  // wins.
  for (LAIndex e = 0; e < Q->Len[line]; ++e) {
    if (Q->El[line][e].Pos == pos) value = Q->El[line][e].Val;
  }
  // The diagonal is scaled by MultiplierD, entries above it by MultiplierU and entries below by
  // MultiplierL, so a part view such as Diag_Q reads 0 off its part.
  if (row == clm) return Q->MultiplierD * value;
  return (row < clm ? Q->MultiplierU : Q->MultiplierL) * value;
}

// ---------------------------------------------------------------------------------------------
// Structure caches

void Q_SortEl(QMatrix* Q) {
  // Does nothing when the lines are already sorted or there is no shared state.
  if (LAResult() != LANoError || Q->State == nullptr || Q->State->ElSorted) return;
  bool byRows = Q->ElOrder == LAByRows;
  bool upperOnly = true;
  for (LAIndex i = 1; i <= Q->Dim; ++i) {
    LAIndex len = Q->Len[i];
    if (len == 0) continue;
    MatrixEntry* line = Q->El[i];
    // Orders each line by position, which Q_AllocInvDiagEl relies on for symmetric matrices.
    std::sort(line, line + len, [](const MatrixEntry& a, const MatrixEntry& b) { return a.Pos < b.Pos; });
    // Upper-only means each row starts at or after its diagonal, or each column ends at or before
    // it. A row 3 starting at position 2 breaks this.
    if (byRows ? line[0].Pos < i : line[len - 1].Pos > i) upperOnly = false;
  }
  Q->State->ElSorted = true;
  // Sorting moved entries, so the diagonal pointers are stale and must be found again.
  Q->State->DiagElAlloc = false;
  Q->State->ZeroInDiag = true;
  // Lower-triangle entries in a symmetric matrix are an error, although the lines stay sorted.
  if (Q->Symmetry && !upperOnly) LAError(LALowerTriangleStored, "Q_SortEl", Q_GetName(Q), nullptr, nullptr);
}

// Finds each line's diagonal entry, then its inverse, once per structure.
void Q_AllocInvDiagEl(QMatrix* Q) {
  if (LAResult() != LANoError || Q->State == nullptr || Q->State->DiagElAlloc) return;
  bool zeroInDiag = false;
  for (LAIndex i = 1; i <= Q->Dim; ++i) {
    LAIndex len = Q->Len[i];
    const MatrixEntry* line = Q->El[i];
    const MatrixEntry* diagonal = nullptr;
    if (len > 0) {
      // Depends on Q_SortEl having sorted the lines.
      if (Q->Symmetry) {
        // Sorted symmetric lines hold the diagonal at their first (rows) or last (columns) place.
        const MatrixEntry* candidate = Q->ElOrder == LAByRows ? &line[0] : &line[len - 1];
        if (candidate->Pos == i) diagonal = candidate;
      } else {
        // Non-symmetric lines are searched for the first entry at position i.
        for (LAIndex e = 0; e < len && diagonal == nullptr; ++e) {
          if (line[e].Pos == i) diagonal = &line[e];
        }
      }
    }
    // A diagonal stored as 0.0 counts as missing: its inverse does not exist.
    if (diagonal == nullptr || diagonal->Val == 0.0) zeroInDiag = true;
    Q->DiagEl[i] = diagonal != nullptr ? diagonal : &ZeroEl;
  }
  Q->State->ZeroInDiag = zeroInDiag;
  Q->State->DiagElAlloc = true;
  // The inverses are filled only when every diagonal is nonzero. Otherwise InvDiagEl keeps its old
  // values.
  if (!zeroInDiag) {
    for (LAIndex i = 1; i <= Q->Dim; ++i) Q->InvDiagEl[i] = 1.0 / Q->DiagEl[i]->Val;
  }
}

// ---------------------------------------------------------------------------------------------
// Null space

void Q_SetKer(QMatrix* Q, Vector* rightKer, Vector* leftKer) {
  // Locked so that temporary kernels live until the end of this call.
  V_Lock(rightKer);
  V_Lock(leftKer);
  if (LAResult() == LANoError) {
    // A symmetric matrix needs only the right kernel, and leftKer is ignored.
    bool leftNeeded = !Q->Symmetry;
    if (rightKer == nullptr || rightKer->Dim != Q->Dim ||
        (leftNeeded && (leftKer == nullptr || leftKer->Dim != Q->Dim))) {
      LAError(LADimensionMismatch, "Q_SetKer", Q_GetName(Q), rightKer ? V_GetName(rightKer) : nullptr,
              leftKer ? V_GetName(leftKer) : nullptr);
    } else if (!Q->OwnsData) {
      // The kernel arrays belong to the owner of the structure; a view replacing them would free
      // arrays its owner still holds.
      LAError(LANotLValue, "Q_SetKer", Q_GetName(Q), nullptr, nullptr);
    } else {
      // The old kernel is dropped before the new one is stored, so a failure leaves the kernel
      // partly or not at all defined.
      LAFree(Q->RightKerCmp);
      LAFree(Q->LeftKerCmp);
      Q->RightKerCmp = Q->LeftKerCmp = nullptr;
      Q->UnitRightKer = Q->UnitLeftKer = false;
      bool stored = SetKernel(rightKer, &Q->UnitRightKer, &Q->RightKerCmp);
      if (stored && leftNeeded) stored = SetKernel(leftKer, &Q->UnitLeftKer, &Q->LeftKerCmp);
      if (!stored) LAError(LAOutOfMemory, "Q_SetKer", Q_GetName(Q), nullptr, nullptr);
    }
  }
  // Unlocking may destroy kernels passed as temporaries.
  V_Unlock(rightKer);
  V_Unlock(leftKer);
}

// A kernel counts when the unit flag or the normalised array is stored. The multipliers then
// decide through LAOneFactor.
bool Q_KerDefined(QMatrix* Q) {
  if (LAResult() != LANoError) return false;
  if (!Q->UnitRightKer && Q->RightKerCmp == nullptr) return false;
  return LAOneFactor(Q->MultiplierD, Q->MultiplierU, Q->MultiplierL);
}

// Returns the field's address, so the caller can store or replace the estimate.
EigenvalEstimate** Q_EigenvalInfo(QMatrix* Q) { return &Q->EigenvalInfo; }

void Q_Lock(QMatrix* Q) {
  if (Q != nullptr) ++Q->LockCount;
}

void Q_Unlock(QMatrix* Q) {
  if (Q == nullptr) return;
  --Q->LockCount;
  // A temporary is destroyed when its last lock is released. Since locks start at 0, a temporary
  // locked and unlocked once by its consumer is freed there.
  if (Q->InstanceKind == LATemporary && Q->LockCount <= 0) {
    Q_Destr(Q);
    LAFree(Q);
  }
}
