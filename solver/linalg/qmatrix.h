// QMatrix: a square sparse matrix stored by rows or by columns, with the operations exported under
// the Q_ prefix: entries, element lookup, sorting, the diagonal and the null space.
#pragma once

#include "lastypes.h"
#include "vector.h"

struct QMatrix;

// A preconditioner sets y := M^-1 c for the preconditioning matrix M derived from A, and returns y.
typedef Vector* (*PrecondProcType)(QMatrix* A, Vector* y, Vector* c, double omega);

// Structure caches shared by an owner and every view of it, so that sorting or finding the diagonal
// through a view is seen by the owner. Only the owner releases them.
struct QMatrixState {
  bool ElSorted;     // every line in ascending Pos order
  bool DiagElAlloc;  // DiagEl (and InvDiagEl when ZeroInDiag is false) are valid
  bool ZeroInDiag;   // some line has no usable diagonal entry: none stored, or one stored as 0.0
  bool ILUExists;    // the incomplete factor in ILU has been computed
};

// Extreme eigenvalues estimated for the preconditioner and omega they belong to.
struct EigenvalEstimate {
  double MinEigenval;
  double MaxEigenval;
  PrecondProcType PrecondProcUsed;
  double OmegaPrecondUsed;
};

// Rows and columns are numbered 1..Dim; every per-line array has Dim+1 places, place 0 unused.
// A line i stored by rows holds entries (i, Pos); by columns, entries (Pos, i). A symmetric matrix
// stores only its upper triangle (row <= column). A reader sees the diagonal times MultiplierD, the
// entries above it times MultiplierU and those below times MultiplierL.
struct QMatrix {
  char* Name;
  uint32_t Dim;
  bool Symmetry;
  int ElOrder;       // LAElOrder
  int InstanceKind;  // LAInstanceKind
  int LockCount;
  double MultiplierD, MultiplierU, MultiplierL;
  bool OwnsData;
  uint32_t* Len;
  MatrixEntry** El;
  QMatrixState* State;
  const MatrixEntry** DiagEl;  // the stored diagonal entry, or the static zero entry
  double* InvDiagEl;     // 1 / diagonal value, a snapshot taken when the diagonal is found
  bool UnitRightKer;
  double* RightKerCmp;
  bool UnitLeftKer;
  double* LeftKerCmp;
  EigenvalEstimate* EigenvalInfo;  // each instance its own
  QMatrix* ILU;                    // record of the incomplete factor, constructed by ILUFactor
};

// Construction and destruction run whatever error is pending; without storage (a refused
// dimension, no memory, an error pending) an owning matrix is left empty with Dim 0.
QUAV_SOLVER_API void Q_Constr(QMatrix* Q, const char* name, LAIndex dim, bool symmetry, int elOrder,
                              int instanceKind, bool ownsData);
QUAV_SOLVER_API void Q_Destr(QMatrix* Q);
QUAV_SOLVER_API void Q_SetName(QMatrix* Q, const char* name);
QUAV_SOLVER_API const char* Q_GetName(QMatrix* Q);
QUAV_SOLVER_API LAIndex Q_GetDim(QMatrix* Q);
QUAV_SOLVER_API bool Q_GetSymmetry(QMatrix* Q);
QUAV_SOLVER_API int Q_GetElOrder(QMatrix* Q);
// roc: the row or column, 1..Dim; entry: 0-based place in its line; pos: 1..Dim.
QUAV_SOLVER_API void Q_SetLen(QMatrix* Q, LAIndex roc, LAIndex len);
QUAV_SOLVER_API LAIndex Q_GetLen(QMatrix* Q, LAIndex roc);
QUAV_SOLVER_API void Q_SetEntry(QMatrix* Q, LAIndex roc, LAIndex entry, LAIndex pos, double val);
QUAV_SOLVER_API LAIndex Q_GetPos(QMatrix* Q, LAIndex roc, LAIndex entry);
QUAV_SOLVER_API double Q_GetVal(QMatrix* Q, LAIndex roc, LAIndex entry);
QUAV_SOLVER_API void Q_AddVal(QMatrix* Q, LAIndex roc, LAIndex entry, double val);
// The element (row, column) as the matrix reads, multiplier applied; of two stored entries at one
// place the later in its line counts.
QUAV_SOLVER_API double Q_GetEl(QMatrix* Q, LAIndex row, LAIndex clm);
QUAV_SOLVER_API void Q_SortEl(QMatrix* Q);
QUAV_SOLVER_API void Q_AllocInvDiagEl(QMatrix* Q);
QUAV_SOLVER_API void Q_SetKer(QMatrix* Q, Vector* rightKer, Vector* leftKer);
QUAV_SOLVER_API bool Q_KerDefined(QMatrix* Q);
QUAV_SOLVER_API EigenvalEstimate** Q_EigenvalInfo(QMatrix* Q);
QUAV_SOLVER_API void Q_Lock(QMatrix* Q);
QUAV_SOLVER_API void Q_Unlock(QMatrix* Q);

// The zero entry a missing diagonal refers to; never written.
extern const MatrixEntry ZeroEl;
