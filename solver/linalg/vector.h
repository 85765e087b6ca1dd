// Vector: a dense 1-based vector of doubles, with the operations exported under the V_ prefix.
#pragma once

#include "lastypes.h"

// A reader of the vector sees Multiplier x Cmp[i], i = 1..Dim; Cmp has Dim+1 places, place 0 unused.
// A vector that does not hold its components (a view, or after a failed allocation) has Dim 0 unless
// its maker pointed Cmp at someone else's.
struct Vector {
  char* Name;
  uint32_t Dim;
  int InstanceKind;  // LAInstanceKind
  int LockCount;
  double Multiplier;
  bool OwnsData;
  double* Cmp;
};

// Construction and destruction run whatever error is pending; every other operation but
// V_Lock/V_Unlock does nothing (and returns 0, 0.0 or an empty text) while an error is pending.
QUAV_SOLVER_API void V_Constr(Vector* V, const char* name, LAIndex dim, int instanceKind, bool ownsData);
QUAV_SOLVER_API void V_Destr(Vector* V);
QUAV_SOLVER_API void V_SetName(Vector* V, const char* name);
QUAV_SOLVER_API const char* V_GetName(Vector* V);
QUAV_SOLVER_API LAIndex V_GetDim(Vector* V);
QUAV_SOLVER_API void V_SetCmp(Vector* V, LAIndex ind, double value);
QUAV_SOLVER_API void V_AddCmp(Vector* V, LAIndex ind, double value);
QUAV_SOLVER_API double V_GetCmp(Vector* V, LAIndex ind);
QUAV_SOLVER_API void V_SetAllCmp(Vector* V, double value);
QUAV_SOLVER_API void V_SetRndCmp(Vector* V);
QUAV_SOLVER_API void V_Lock(Vector* V);
// A temporary whose lock count falls to 0 or below is destroyed and its record freed.
QUAV_SOLVER_API void V_Unlock(Vector* V);
