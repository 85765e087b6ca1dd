// Records, names and shared storage of the temporaries that the operators return.
#include "temporaries.h"

#include "errhandl.h"
#include "la_alloc.h"

void* AllocTemporary(size_t recordSize, char* name, const char* procName, const char* object1Name,
                     const char* object2Name) {
  void* record = LAAllocZeroed(1, recordSize);
  // A missing record or a missing name fails the whole request: both pointers go to LAFree, so
  // after a nullptr return the caller must not free the name again.
  if (record == nullptr || name == nullptr) {
    LAFree(record);
    LAFree(name);
    LAError(LAOutOfMemory, procName, object1Name, object2Name, nullptr);
    return nullptr;
  }
  return record;
}

Vector* NewResultVector(const char* procName, LAIndex dim, char* name, const char* object1Name,
                        const char* object2Name) {
  auto* result = static_cast<Vector*>(AllocTemporary(sizeof(Vector), name, procName, object1Name, object2Name));
  if (result == nullptr) return nullptr;
  // V_Constr stores its own LACopyText copy of the name, so the composed name is freed here; if
  // the components cannot be allocated, the record is still returned, with Dim 0 and the error
  // pending.
  V_Constr(result, name, dim, LATemporary, true);
  LAFree(name);
  return result;
}

void ShareVector(Vector* view, Vector* operand) {
  view->Cmp = operand->Cmp;
  // V_Unlock destroys a temporary whose lock count falls to 0 or below, and V_Destr frees Cmp only
  // when OwnsData is set; moving the flag to the view keeps the components alive after the operand
  // goes, and the view then frees them.
  if (operand->OwnsData && ConsumedHere(operand)) {
    operand->OwnsData = false;
    view->OwnsData = true;
  }
}

void ShareQMatrix(QMatrix* view, QMatrix* operand, bool takeOver) {
  view->Len = operand->Len;
  view->El = operand->El;
  view->State = operand->State;
  view->DiagEl = operand->DiagEl;
  view->InvDiagEl = operand->InvDiagEl;
  view->UnitRightKer = operand->UnitRightKer;
  view->RightKerCmp = operand->RightKerCmp;
  view->UnitLeftKer = operand->UnitLeftKer;
  view->LeftKerCmp = operand->LeftKerCmp;
  view->ILU = operand->ILU;
  if (takeOver && operand->OwnsData && ConsumedHere(operand)) {
    operand->OwnsData = false;
    view->OwnsData = true;
  }
}

void ShareMatrix(Matrix* view, Matrix* operand) {
  view->Len = operand->Len;
  view->El = operand->El;
  view->ElSorted = operand->ElSorted;
  if (operand->OwnsData && ConsumedHere(operand)) {
    operand->OwnsData = false;
    view->OwnsData = true;
  }
}
