// Matrix views: scaled, transposed, diagonal and triangular parts and sums of parts of one storage.
// A view shares its operand's entries and differs only in multipliers, storage order or part.
#include <utility>

#include "errhandl.h"
#include "la_alloc.h"
#include "operats.h"
#include "temporaries.h"

namespace {

// A temporary view of Q under the given composed name; nullptr after an error. The caller sets
// the multipliers.
QMatrix* NewQView(QMatrix* Q, const char* procName, char* name, bool takeOver) {
  auto* view = static_cast<QMatrix*>(AllocTemporary(sizeof(QMatrix), name, procName, Q_GetName(Q), nullptr));
  if (view == nullptr) return nullptr;
  Q_Constr(view, name, Q->Dim, Q->Symmetry, Q->ElOrder, LATemporary, false);
  LAFree(name);
  ShareQMatrix(view, Q, takeOver);
  return view;
}

// Views made of one operand: copies its multipliers, then lets adjust change them.
template <class Adjust>
QMatrix* QView(QMatrix* Q, const char* procName, char* (*compose)(QMatrix*), Adjust adjust) {
  QMatrix* view = nullptr;
  Q_Lock(Q);
  if (LAResult() == LANoError) {
    view = NewQView(Q, procName, compose(Q), true);
    if (view != nullptr) {
      view->MultiplierD = Q->MultiplierD;
      view->MultiplierU = Q->MultiplierU;
      view->MultiplierL = Q->MultiplierL;
      adjust(view);
    }
  }
  Q_Unlock(Q);
  return view;
}

// Q1 ± Q2 for two views of one storage: multipliers combined, structure of the first.
QMatrix* CombineQ(QMatrix* Q1, QMatrix* Q2, double sign, const char* procName, const char* nameFormat) {
  QMatrix* view = nullptr;
  Q_Lock(Q1);
  Q_Lock(Q2);
  if (LAResult() == LANoError) {
    if (Q1->Dim != Q2->Dim) {
      LAError(LADimensionMismatch, procName, Q_GetName(Q1), Q_GetName(Q2), nullptr);
    } else if (Q1->Symmetry != Q2->Symmetry || Q1->ElOrder != Q2->ElOrder || Q1->Len != Q2->Len ||
               Q1->El != Q2->El) {
      LAError(LANotCombinable, procName, Q_GetName(Q1), Q_GetName(Q2), nullptr);
    } else {
      char* name = LAComposeText(nameFormat, Q_GetName(Q1), Q_GetName(Q2));
      view = NewQView(Q1, procName, name, false);
      if (view != nullptr) {
        view->MultiplierD = Q1->MultiplierD + sign * Q2->MultiplierD;
        view->MultiplierU = Q1->MultiplierU + sign * Q2->MultiplierU;
        view->MultiplierL = Q1->MultiplierL + sign * Q2->MultiplierL;
      }
    }
  }
  Q_Unlock(Q1);
  Q_Unlock(Q2);
  return view;
}

char* TransposedName(QMatrix* Q) { return LAComposeText("(%s)^T", Q_GetName(Q)); }
char* DiagName(QMatrix* Q) { return LAComposeText("Diag(%s)", Q_GetName(Q)); }
char* UpperName(QMatrix* Q) { return LAComposeText("Upper(%s)", Q_GetName(Q)); }
char* LowerName(QMatrix* Q) { return LAComposeText("Lower(%s)", Q_GetName(Q)); }

}  // namespace

QMatrix* Mul_SQ(double S, QMatrix* Q) {
  QMatrix* view = nullptr;
  Q_Lock(Q);
  if (LAResult() == LANoError) {
    view = NewQView(Q, "Mul_SQ", LAComposeText("%12.5e * (%s)", S, Q_GetName(Q)), true);
    if (view != nullptr) {
      view->MultiplierD = S * Q->MultiplierD;
      view->MultiplierU = S * Q->MultiplierU;
      view->MultiplierL = S * Q->MultiplierL;
    }
  }
  Q_Unlock(Q);
  return view;
}

QMatrix* Add_QQ(QMatrix* Q1, QMatrix* Q2) { return CombineQ(Q1, Q2, 1.0, "Add_QQ", "%s + %s"); }

QMatrix* Sub_QQ(QMatrix* Q1, QMatrix* Q2) { return CombineQ(Q1, Q2, -1.0, "Sub_QQ", "%s - %s"); }

QMatrix* Transp_Q(QMatrix* Q) {
  return QView(Q, "Transp_Q", TransposedName, [](QMatrix* view) {
    std::swap(view->MultiplierU, view->MultiplierL);
    if (!view->Symmetry) {
      // Rows read as columns; what was the right null space is now the left one.
      view->ElOrder = view->ElOrder == LAByRows ? LAByColumns : LAByRows;
      std::swap(view->UnitRightKer, view->UnitLeftKer);
      std::swap(view->RightKerCmp, view->LeftKerCmp);
    }
  });
}

QMatrix* Diag_Q(QMatrix* Q) {
  return QView(Q, "Diag_Q", DiagName, [](QMatrix* view) { view->MultiplierU = view->MultiplierL = 0.0; });
}

QMatrix* Upper_Q(QMatrix* Q) {
  return QView(Q, "Upper_Q", UpperName, [](QMatrix* view) { view->MultiplierD = view->MultiplierL = 0.0; });
}

QMatrix* Lower_Q(QMatrix* Q) {
  return QView(Q, "Lower_Q", LowerName, [](QMatrix* view) { view->MultiplierD = view->MultiplierU = 0.0; });
}

// ---------------------------------------------------------------------------------------------
// Views of a rectangular matrix

Matrix* Mul_SM(double S, Matrix* M) {
  Matrix* view = nullptr;
  M_Lock(M);
  if (LAResult() == LANoError) {
    char* name = LAComposeText("%12.5e * (%s)", S, M_GetName(M));
    view = static_cast<Matrix*>(AllocTemporary(sizeof(Matrix), name, "Mul_SM", M_GetName(M), nullptr));
    if (view != nullptr) {
      M_Constr(view, name, M->RowDim, M->ClmDim, M->ElOrder, LATemporary, false);
      LAFree(name);
      ShareMatrix(view, M);
      view->Multiplier = S * M->Multiplier;
    }
  }
  M_Unlock(M);
  return view;
}

Matrix* Transp_M(Matrix* M) {
  Matrix* view = nullptr;
  M_Lock(M);
  if (LAResult() == LANoError) {
    char* name = LAComposeText("(%s)^T", M_GetName(M));
    view = static_cast<Matrix*>(AllocTemporary(sizeof(Matrix), name, "Transp_M", M_GetName(M), nullptr));
    if (view != nullptr) {
      int flipped = M->ElOrder == LAByRows ? LAByColumns : LAByRows;
      M_Constr(view, name, M->ClmDim, M->RowDim, flipped, LATemporary, false);
      LAFree(name);
      ShareMatrix(view, M);
      view->Multiplier = M->Multiplier;
    }
  }
  M_Unlock(M);
  return view;
}
