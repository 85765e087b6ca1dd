// Products of a matrix with a vector, and the inverse product of a diagonal or triangular view.
// In the solvers these run once or twice per iteration over every stored entry, so each takes the
// shortcuts its multipliers allow: one pass when the three parts share a factor, no work for a part
// whose factor is zero, no multiplication by a factor of one.
#include "errhandl.h"
#include "la_alloc.h"
#include "operats.h"
#include "temporaries.h"

namespace {

// Sorts Q's storage and finds its diagonal if not yet done (the caches are shared with the owner).
// Sorting leaves every line sorted, even when it raises an error, so no product meets an unsorted line.
void PrepareStructure(QMatrix* Q) {
  Q_SortEl(Q);
  Q_AllocInvDiagEl(Q);
}

bool DiagonalComplete(const QMatrix* Q) { return Q->State == nullptr || !Q->State->ZeroInDiag; }

// Entries of a sorted line before its diagonal position i (Pos < i), from the start: [0, end).
LAIndex EndBefore(const MatrixEntry* line, LAIndex len, LAIndex i) {
  LAIndex e = 0;
  while (e < len && line[e].Pos < i) ++e;
  return e;
}

// Entries after the diagonal position (Pos > i), from the end backwards: [begin, len).
LAIndex BeginAfter(const MatrixEntry* line, LAIndex len, LAIndex i) {
  LAIndex e = len;
  while (e > 0 && line[e - 1].Pos > i) --e;
  return e;
}

// y = (D·Diag + U·Upper + L·Lower)·x with the vector's multiplier folded into the three factors.
void MultiplyQV(const QMatrix* A, const double* x, double* y, double d, double u, double l) {
  LAIndex n = A->Dim;
  bool byRows = A->ElOrder == LAByRows;
  bool sym = A->Symmetry;

  if (LAOneFactor(d, u, l)) {
    // One factor for the whole matrix: every stored entry once (and its mirror).
    if (byRows && !sym) {
      for (LAIndex i = 1; i <= n; ++i) {
        const MatrixEntry* line = A->El[i];
        double sum = 0.0;
        for (LAIndex e = 0; e < A->Len[i]; ++e) sum += line[e].Val * x[line[e].Pos];
        y[i] = sum;
      }
    } else {
      for (LAIndex i = 1; i <= n; ++i) y[i] = 0.0;
      for (LAIndex i = 1; i <= n; ++i) {
        const MatrixEntry* line = A->El[i];
        for (LAIndex e = 0; e < A->Len[i]; ++e) {
          LAIndex p = line[e].Pos;
          double a = line[e].Val;
          LAIndex row = byRows ? i : p, clm = byRows ? p : i;
          y[row] += a * x[clm];
          if (sym && p != i) y[clm] += a * x[row];
        }
      }
    }
    if (!LAIsOne(d)) {
      for (LAIndex i = 1; i <= n; ++i) y[i] *= d;
    }
    return;
  }

  // Parts apart. Entries of line i with Pos < i lie below the diagonal when stored by rows and
  // above it when stored by columns; a symmetric matrix adds each off-diagonal entry's mirror,
  // which lies in the other triangle.
  double before = byRows ? l : u, after = byRows ? u : l;
  bool useD = !LAIsZero(d), useBefore = !LAIsZero(before), useAfter = !LAIsZero(after);
  if (byRows && !sym) {
    for (LAIndex i = 1; i <= n; ++i) {
      const MatrixEntry* line = A->El[i];
      LAIndex len = A->Len[i];
      double sum = 0.0;
      if (useBefore) {
        double part = 0.0;
        for (LAIndex e = 0; e < len && line[e].Pos < i; ++e) part += line[e].Val * x[line[e].Pos];
        sum += before * part;
      }
      if (useD) sum += d * A->DiagEl[i]->Val * x[i];
      if (useAfter) {
        double part = 0.0;
        for (LAIndex e = len; e > 0 && line[e - 1].Pos > i; --e) part += line[e - 1].Val * x[line[e - 1].Pos];
        sum += after * part;
      }
      y[i] = sum;
    }
    return;
  }

  for (LAIndex i = 1; i <= n; ++i) y[i] = 0.0;
  for (LAIndex i = 1; i <= n; ++i) {
    const MatrixEntry* line = A->El[i];
    LAIndex len = A->Len[i];
    if (useD) y[i] += d * A->DiagEl[i]->Val * x[i];
    // Stored entry (row, clm) adds a·x[clm] to y[row]; its mirror adds a·x[row] to y[clm].
    auto visit = [&](LAIndex begin, LAIndex end, double stored, double mirrored) {
      bool useStored = !LAIsZero(stored), useMirror = sym && !LAIsZero(mirrored);
      for (LAIndex e = begin; e < end; ++e) {
        LAIndex p = line[e].Pos;
        double a = line[e].Val;
        LAIndex row = byRows ? i : p, clm = byRows ? p : i;
        if (useStored) y[row] += stored * a * x[clm];
        if (useMirror) y[clm] += mirrored * a * x[row];
      }
    };
    visit(0, EndBefore(line, len, i), before, after);
    visit(BeginAfter(line, len, i), len, after, before);
  }
}

// Solves (D·Diag + u·Upper + l·Lower)·y = m·v with at most one of u, l non-zero.
void SolveQV(const QMatrix* A, const double* v, double m, double* y) {
  LAIndex n = A->Dim;
  bool byRows = A->ElOrder == LAByRows;
  double D = A->MultiplierD, u = A->MultiplierU, l = A->MultiplierL;
  const double* inv = A->InvDiagEl;
  bool oneM = LAIsOne(m), oneD = LAIsOne(D);
  // (m·v[i] + f·s) / D · inv[i], skipping the factors that are one.
  auto pivot = [&](LAIndex i, double f, double s) {
    double t = oneM ? v[i] : m * v[i];
    t += LAIsOne(f) ? s : f * s;
    if (!oneD) t /= D;
    return t * inv[i];
  };

  if (LAIsZero(u) && LAIsZero(l)) {
    double c = m / D;
    if (LAIsOne(c)) {
      for (LAIndex i = 1; i <= n; ++i) y[i] = v[i] * inv[i];
    } else {
      for (LAIndex i = 1; i <= n; ++i) y[i] = c * v[i] * inv[i];
    }
    return;
  }

  if (!LAIsZero(u)) {
    // Upper triangle plus diagonal: back substitution.
    if (byRows) {
      // Line i holds the upper entries of row i.
      for (LAIndex i = n; i >= 1; --i) {
        const MatrixEntry* line = A->El[i];
        double sum = 0.0;
        for (LAIndex e = A->Len[i]; e > 0 && line[e - 1].Pos > i; --e) sum += line[e - 1].Val * y[line[e - 1].Pos];
        y[i] = pivot(i, -u, sum);
      }
    } else {
      // Line i holds the upper entries of column i: each solved y[i] is pushed up into y[Pos].
      for (LAIndex i = 1; i <= n; ++i) y[i] = 0.0;
      for (LAIndex i = n; i >= 1; --i) {
        const MatrixEntry* line = A->El[i];
        y[i] = pivot(i, u, y[i]);
        for (LAIndex e = 0; e < A->Len[i] && line[e].Pos < i; ++e) y[line[e].Pos] -= line[e].Val * y[i];
      }
    }
    return;
  }

  // Lower triangle plus diagonal: forward substitution.
  bool lineHoldsRow = byRows != A->Symmetry;
  if (lineHoldsRow) {
    // Line i holds the lower entries of row i.
    for (LAIndex i = 1; i <= n; ++i) {
      const MatrixEntry* line = A->El[i];
      double sum = 0.0;
      for (LAIndex e = 0; e < A->Len[i] && line[e].Pos < i; ++e) sum += line[e].Val * y[line[e].Pos];
      y[i] = pivot(i, -l, sum);
    }
  } else {
    // Line i holds the lower entries of column i: each solved y[i] is pushed down into y[Pos].
    for (LAIndex i = 1; i <= n; ++i) y[i] = 0.0;
    for (LAIndex i = 1; i <= n; ++i) {
      const MatrixEntry* line = A->El[i];
      y[i] = pivot(i, l, y[i]);
      for (LAIndex e = A->Len[i]; e > 0 && line[e - 1].Pos > i; --e) y[line[e - 1].Pos] -= line[e - 1].Val * y[i];
    }
  }
}

// What the two products of Q with V share: operands locked, dimensions checked, the result vector
// named and made, Q sorted and its diagonal found; then compute(result) unless an error is pending.
template <class Compute>
Vector* QVResult(QMatrix* Q, Vector* V, const char* procName, const char* nameFormat, Compute compute) {
  Vector* result = nullptr;
  Q_Lock(Q);
  V_Lock(V);
  if (LAResult() == LANoError) {
    if (Q->Dim != V->Dim) {
      LAError(LADimensionMismatch, procName, Q_GetName(Q), V_GetName(V), nullptr);
    } else {
      char* name = LAComposeText(nameFormat, Q_GetName(Q), V_GetName(V));
      result = NewResultVector(procName, Q->Dim, name, Q_GetName(Q), V_GetName(V));
      PrepareStructure(Q);
      if (LAResult() == LANoError) compute(result);
    }
  }
  Q_Unlock(Q);
  V_Unlock(V);
  return result;
}

}  // namespace

Vector* Mul_QV(QMatrix* Q, Vector* V) {
  return QVResult(Q, V, "Mul_QV", "(%s) * (%s)", [&](Vector* result) {
    double m = V->Multiplier;
    MultiplyQV(Q, V->Cmp, result->Cmp, Q->MultiplierD * m, Q->MultiplierU * m, Q->MultiplierL * m);
  });
}

Vector* MulInv_QV(QMatrix* Q, Vector* V) {
  return QVResult(Q, V, "MulInv_QV", "(%s)^(-1) * (%s)", [&](Vector* result) {
    if (!DiagonalComplete(Q) || LAIsZero(Q->MultiplierD)) {
      LAError(LAZeroInDiagonal, "MulInv_QV", Q_GetName(Q), V_GetName(V), nullptr);
    } else if (!LAIsZero(Q->MultiplierU) && !LAIsZero(Q->MultiplierL)) {
      LAError(LANoInverse, "MulInv_QV", Q_GetName(Q), V_GetName(V), nullptr);
    } else {
      SolveQV(Q, V->Cmp, V->Multiplier, result->Cmp);
    }
  });
}

Vector* Mul_MV(Matrix* M, Vector* V) {
  Vector* result = nullptr;
  M_Lock(M);
  V_Lock(V);
  if (LAResult() == LANoError) {
    if (M->ClmDim != V->Dim) {
      LAError(LADimensionMismatch, "Mul_MV", M_GetName(M), V_GetName(V), nullptr);
    } else {
      char* name = LAComposeText("(%s) * (%s)", M_GetName(M), V_GetName(V));
      result = NewResultVector("Mul_MV", M->RowDim, name, M_GetName(M), V_GetName(V));
      if (LAResult() == LANoError) {
        double f = M->Multiplier * V->Multiplier;
        bool oneF = LAIsOne(f);
        const double* x = V->Cmp;
        double* y = result->Cmp;
        if (M->ElOrder == LAByRows) {
          for (LAIndex i = 1; i <= M->RowDim; ++i) {
            const MatrixEntry* line = M->El[i];
            double sum = 0.0;
            for (LAIndex e = 0; e < M->Len[i]; ++e) sum += line[e].Val * x[line[e].Pos];
            y[i] = oneF ? sum : f * sum;
          }
        } else {
          for (LAIndex i = 1; i <= M->RowDim; ++i) y[i] = 0.0;
          for (LAIndex j = 1; j <= M->ClmDim; ++j) {
            const MatrixEntry* line = M->El[j];
            double xj = oneF ? x[j] : f * x[j];
            for (LAIndex e = 0; e < M->Len[j]; ++e) y[line[e].Pos] += xj * line[e].Val;
          }
        }
      }
    }
  }
  M_Unlock(M);
  V_Unlock(V);
  return result;
}
