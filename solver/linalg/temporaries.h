// How the operators make their temporaries: records and names obtained together, and the data of a
// consumed temporary handed on to the view made of it.
#pragma once

#include "matrix.h"
#include "qmatrix.h"
#include "vector.h"

// A zeroed record for a temporary, given the composed name (which the caller frees after
// constructing); when either is missing both are released and the memory error is raised for
// procName with the operands' names, and nullptr returned.
void* AllocTemporary(size_t recordSize, char* name, const char* procName, const char* object1Name,
                     const char* object2Name);

// A result vector: a temporary that owns dim fresh components. nullptr after an error.
Vector* NewResultVector(const char* procName, LAIndex dim, char* name, const char* object1Name,
                        const char* object2Name);

// Views share their operand's storage. A temporary operand that this operator alone still holds is
// destroyed when the operator returns; its storage then moves to the view so that it survives
// (for a QMatrix only when takeOver is set: sums of two views never take it).
void ShareVector(Vector* view, Vector* operand);
void ShareQMatrix(QMatrix* view, QMatrix* operand, bool takeOver);
void ShareMatrix(Matrix* view, Matrix* operand);

// True when the operand is a temporary that this operator's own lock alone keeps alive.
template <class Object>
bool ConsumedHere(const Object* operand) {
  return operand->InstanceKind == LATemporary && operand->LockCount <= 1;
}
