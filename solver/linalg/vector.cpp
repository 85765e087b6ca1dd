// Vector: construction, components, names and the lock counting that retires temporaries.
#include "vector.h"

#include "errhandl.h"
#include "la_alloc.h"

namespace {

// Process-wide state of V_SetRndCmp's generator (a 64-bit linear congruential sequence whose top
// 31 bits are taken).
uint64_t randomState = 0x2545F4914F6CDD1DULL;

uint32_t NextRandom31() {
  randomState = randomState * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(randomState >> 33);
}

bool ValidIndex(const Vector* V, LAIndex ind) { return ind >= 1 && ind <= static_cast<LAIndex>(V->Dim); }

// Setters write only into the components of a normal vector that holds them.
bool Writable(const Vector* V, LAIndex ind) {
  return ValidIndex(V, ind) && V->InstanceKind == LANormal && V->OwnsData && V->Cmp != nullptr;
}

}  // namespace

void V_Constr(Vector* V, const char* name, LAIndex dim, int instanceKind, bool ownsData) {
  V->Name = nullptr;
  V->Dim = 0;
  V->InstanceKind = instanceKind;
  V->LockCount = 0;
  V->Multiplier = 1.0;
  V->OwnsData = ownsData;
  V->Cmp = nullptr;

  bool dimValid = dim >= 0 && dim <= LAMaxIndex;
  if (!dimValid) LAError(LAIndexOutOfRange, "V_Constr", name, nullptr, nullptr);
  V->Name = LACopyText(name);
  if (V->Name == nullptr) LAError(LAOutOfMemory, "V_Constr", name, nullptr, nullptr);
  if (!dimValid) return;

  if (!ownsData) {
    V->Dim = static_cast<uint32_t>(dim);  // the view's maker points Cmp at the shared components
    return;
  }
  // Without storage the vector stays empty: a length is never left without its components.
  if (LAResult() != LANoError) return;
  // Components start at 0.0, in pages that are not touched until they are used.
  const size_t places = static_cast<size_t>(dim) + 1;
  V->Cmp = LAMachineHolds(places, sizeof(double)) ? static_cast<double*>(LAAllocZeroed(places, sizeof(double))) : nullptr;
  if (V->Cmp == nullptr) {
    LAError(LAOutOfMemory, "V_Constr", name, nullptr, nullptr);
    return;
  }
  V->Dim = static_cast<uint32_t>(dim);
}

void V_Destr(Vector* V) {
  LAFree(V->Name);
  V->Name = nullptr;
  if (V->OwnsData) LAFree(V->Cmp);
  V->Cmp = nullptr;
  V->Dim = 0;
}

void V_SetName(Vector* V, const char* name) {
  if (LAResult() != LANoError) return;
  char* copy = LACopyText(name);
  if (copy == nullptr) {
    LAError(LAOutOfMemory, "V_SetName", name, nullptr, nullptr);
    return;
  }
  LAFree(V->Name);
  V->Name = copy;
}

const char* V_GetName(Vector* V) {
  if (LAResult() != LANoError || V->Name == nullptr) return "";
  return V->Name;
}

LAIndex V_GetDim(Vector* V) {
  if (LAResult() != LANoError) return 0;
  return V->Dim;
}

void V_SetCmp(Vector* V, LAIndex ind, double value) {
  if (LAResult() != LANoError) return;
  if (!Writable(V, ind)) {
    LAError(LAIndexOutOfRange, "V_SetCmp", V_GetName(V), nullptr, nullptr);
    return;
  }
  V->Cmp[ind] = value;
}

void V_AddCmp(Vector* V, LAIndex ind, double value) {
  if (LAResult() != LANoError) return;
  if (!Writable(V, ind)) {
    LAError(LAIndexOutOfRange, "V_AddCmp", V_GetName(V), nullptr, nullptr);
    return;
  }
  V->Cmp[ind] += value;
}

double V_GetCmp(Vector* V, LAIndex ind) {
  if (LAResult() != LANoError) return 0.0;
  if (!ValidIndex(V, ind)) {
    LAError(LAIndexOutOfRange, "V_GetCmp", V_GetName(V), nullptr, nullptr);
    return 0.0;
  }
  return V->Cmp[ind];
}

void V_SetAllCmp(Vector* V, double value) {
  if (LAResult() != LANoError) return;
  for (LAIndex i = 1; i <= V->Dim; ++i) V->Cmp[i] = value;
  V->Multiplier = 1.0;
}

void V_SetRndCmp(Vector* V) {
  if (LAResult() != LANoError) return;
  for (LAIndex i = 1; i <= V->Dim; ++i) V->Cmp[i] = NextRandom31() / 2147483648.0;
  V->Multiplier = 1.0;
}

void V_Lock(Vector* V) {
  if (V != nullptr) ++V->LockCount;
}

void V_Unlock(Vector* V) {
  if (V == nullptr) return;
  --V->LockCount;
  if (V->InstanceKind == LATemporary && V->LockCount <= 0) {
    V_Destr(V);
    LAFree(V);
  }
}
