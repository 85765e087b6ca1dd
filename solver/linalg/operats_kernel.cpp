// Projections of a vector onto the complement of a matrix's null space, used by the solvers to keep
// the iterates of a singular system free of their kernel component.
#include "errhandl.h"
#include "operats.h"

namespace {

// Removes the component along a constant (unit) or normalised kernel; none: v unchanged.
void RemoveKernel(Vector* V, bool unit, const double* kernel) {
  LAIndex n = V->Dim;
  double* c = V->Cmp;
  if (unit) {
    double sum = 0.0;
    for (LAIndex i = 1; i <= n; ++i) sum += c[i];
    double mean = sum / static_cast<double>(n);
    for (LAIndex i = 1; i <= n; ++i) c[i] -= mean;
  } else if (kernel != nullptr) {
    double s = 0.0;
    for (LAIndex i = 1; i <= n; ++i) s += c[i] * kernel[i];
    for (LAIndex i = 1; i <= n; ++i) c[i] -= s * kernel[i];
  }
}

Vector* Orthogonalise(Vector* V, QMatrix* Q, bool left, const char* procName) {
  Vector* result = nullptr;
  V_Lock(V);
  Q_Lock(Q);
  if (LAResult() == LANoError) {
    if (V->InstanceKind != LANormal) LAError(LANotLValue, procName, V_GetName(V), Q_GetName(Q), nullptr);
    if (V->Dim != Q->Dim) LAError(LADimensionMismatch, procName, V_GetName(V), Q_GetName(Q), nullptr);
    if (LAResult() == LANoError) {
      // A symmetric matrix's left null space is its right one.
      if (left && !Q->Symmetry) {
        RemoveKernel(V, Q->UnitLeftKer, Q->LeftKerCmp);
      } else {
        RemoveKernel(V, Q->UnitRightKer, Q->RightKerCmp);
      }
      result = V;
    }
  }
  V_Unlock(V);
  Q_Unlock(Q);
  return result;
}

}  // namespace

Vector* OrthoRightKer_VQ(Vector* V, QMatrix* Q) { return Orthogonalise(V, Q, false, "OrthoRightKer_VQ"); }

Vector* OrthoLeftKer_VQ(Vector* V, QMatrix* Q) { return Orthogonalise(V, Q, true, "OrthoLeftKer_VQ"); }
