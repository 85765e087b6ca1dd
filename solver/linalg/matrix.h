// Matrix: a general (rectangular) sparse matrix with one multiplier, operations under the M_ prefix.
#pragma once

#include "lastypes.h"

// Lines are the RowDim rows (stored by rows) or the ClmDim columns (stored by columns), 1-based; a
// reader sees Multiplier x the stored values. ElSorted is shared by the owner and its views.
struct Matrix {
  char* Name;
  uint32_t RowDim;
  uint32_t ClmDim;
  int ElOrder;       // LAElOrder
  int InstanceKind;  // LAInstanceKind
  int LockCount;
  double Multiplier;
  bool OwnsData;
  uint32_t* Len;
  MatrixEntry** El;
  bool* ElSorted;
};

QUAV_SOLVER_API void M_Constr(Matrix* M, const char* name, LAIndex rowDim, LAIndex clmDim, int elOrder,
                              int instanceKind, bool ownsData);
QUAV_SOLVER_API void M_Destr(Matrix* M);
QUAV_SOLVER_API void M_SetName(Matrix* M, const char* name);
QUAV_SOLVER_API const char* M_GetName(Matrix* M);
QUAV_SOLVER_API LAIndex M_GetRowDim(Matrix* M);
QUAV_SOLVER_API LAIndex M_GetClmDim(Matrix* M);
QUAV_SOLVER_API int M_GetElOrder(Matrix* M);
QUAV_SOLVER_API void M_SetLen(Matrix* M, LAIndex roc, LAIndex len);
QUAV_SOLVER_API LAIndex M_GetLen(Matrix* M, LAIndex roc);
QUAV_SOLVER_API void M_SetEntry(Matrix* M, LAIndex roc, LAIndex entry, LAIndex pos, double val);
QUAV_SOLVER_API LAIndex M_GetPos(Matrix* M, LAIndex roc, LAIndex entry);
QUAV_SOLVER_API double M_GetVal(Matrix* M, LAIndex roc, LAIndex entry);
QUAV_SOLVER_API void M_AddVal(Matrix* M, LAIndex roc, LAIndex entry, double val);
// The stored value at (row, clm), without the multiplier; the later of two entries at one place counts.
QUAV_SOLVER_API double M_GetEl(Matrix* M, LAIndex row, LAIndex clm);
QUAV_SOLVER_API void M_SortEl(Matrix* M);
QUAV_SOLVER_API void M_Lock(Matrix* M);
QUAV_SOLVER_API void M_Unlock(Matrix* M);

// Lines of the storage order: RowDim by rows, ClmDim by columns.
inline LAIndex M_LineCount(const Matrix* M) { return M->ElOrder == LAByRows ? M->RowDim : M->ClmDim; }
