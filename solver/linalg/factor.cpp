// ILUFactor: the incomplete factorisation without fill-in, computed in place on a copy of the
// matrix's lines and kept in the ILU record that the matrix shares with its views.
//
// Compartment matrices have 10^2-10^4 lines of a few entries each; the factor is computed once per
// matrix (per host solve at most), so it favours plain line scans over extra index structures.
#include "factor.h"

#include <cstring>

#include "errhandl.h"
#include "la_alloc.h"

namespace {

const char* const ProcName = "ILUFactor";

// Raises code for ILUFactor naming A (whose name is read directly: while an error is pending the
// accessor returns an empty text).
void Raise(int code, const QMatrix* A) { LAError(code, ProcName, A->Name, nullptr, nullptr); }

bool Failed() { return LAResult() != LANoError; }

// F becomes a copy of every line of A.
void CopyLines(QMatrix* A, QMatrix* F) {
  for (LAIndex i = 1; i <= A->Dim && !Failed(); ++i) {
    LAIndex len = A->Len[i];
    Q_SetLen(F, i, len);
    if (!Failed() && len > 0) std::memcpy(F->El[i], A->El[i], static_cast<size_t>(len) * sizeof(MatrixEntry));
  }
}

// True when the sorted line holds position pos.
bool Holds(const QMatrix* F, LAIndex line, LAIndex pos) {
  const MatrixEntry* entries = F->El[line];
  LAIndex lo = 0, hi = F->Len[line];
  while (lo < hi) {
    LAIndex mid = lo + (hi - lo) / 2;
    if (entries[mid].Pos < pos) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < F->Len[line] && entries[lo].Pos == pos;
}

// The pattern the elimination can work on: every position set and held once per line, and, for a
// non-symmetric matrix, every entry (i, k) mirrored by an entry (k, i).
bool StructureAllowed(const QMatrix* F) {
  for (LAIndex i = 1; i <= F->Dim; ++i) {
    const MatrixEntry* line = F->El[i];
    for (LAIndex e = 0; e < F->Len[i]; ++e) {
      LAIndex pos = line[e].Pos;
      if (pos < 1 || pos > F->Dim) return false;
      if (e > 0 && line[e - 1].Pos == pos) return false;
      if (!F->Symmetry && pos != i && !Holds(F, pos, i)) return false;
    }
  }
  return true;
}

LAIndex LongestLine(const QMatrix* F) {
  LAIndex longest = 0;
  for (LAIndex i = 1; i <= F->Dim; ++i) longest = F->Len[i] > longest ? F->Len[i] : longest;
  return longest;
}

// Pivot of line i, after its elimination: error 10 when it vanishes.
bool PivotUsable(const QMatrix* A, const QMatrix* F, LAIndex i) {
  if (std::fabs(F->DiagEl[i]->Val) >= 10.0 * LATiny) return true;
  Raise(LAZeroPivot, A);
  return false;
}

// Non-symmetric pattern (symmetric by the check above): row by row, each line's entries before the
// diagonal ascending, subtracting l_ik·u_kj from every entry (i, j > k) the line holds. Run on lines
// stored by columns this factors A^T, whose factor read by columns is A's in the same form.
bool EliminateGeneral(const QMatrix* A, QMatrix* F) {
  LABlock<MatrixEntry*> marker(static_cast<size_t>(F->Dim) + 1);
  if (marker.p == nullptr) {
    Raise(LAOutOfMemory, A);
    return false;
  }
  for (LAIndex i = 1; i <= F->Dim; ++i) {
    MatrixEntry* line = F->El[i];
    LAIndex len = F->Len[i];
    for (LAIndex e = 0; e < len; ++e) marker.p[line[e].Pos] = &line[e];
    for (LAIndex e = 0; e < len && line[e].Pos < i; ++e) {
      LAIndex k = line[e].Pos;
      double lik = line[e].Val / F->DiagEl[k]->Val;
      const MatrixEntry* lineK = F->El[k];
      for (LAIndex f = F->Len[k]; f > 0 && lineK[f - 1].Pos > k; --f) {
        MatrixEntry* target = marker.p[lineK[f - 1].Pos];
        if (target != nullptr) target->Val -= lik * lineK[f - 1].Val;
      }
    }
    for (LAIndex e = 0; e < len; ++e) marker.p[line[e].Pos] = nullptr;
    if (!PivotUsable(A, F, i)) return false;
  }
  return true;
}

// Symmetric matrix, one triangle stored. Stored by columns, line i holds (by symmetry) row i up to
// its diagonal and the lines are taken first to last; stored by rows, line i holds row i from its
// diagonal on, and everything runs mirrored: lines last to first, positions from the far end of a
// line towards the diagonal. In elimination order S of line i (diagonal last), entry b becomes
//   a_ib - sum over a < b of l_ia·a(b, a),   l_ia = a_ia / d_a,
// where a(b, a) is the already factored entry at position S[a] of line S[b] (the diagonal itself
// takes a(b, a) = a_ia).
bool EliminateSymmetric(const QMatrix* A, QMatrix* F) {
  bool mirrored = F->ElOrder == LAByRows;
  LABlock<LAIndex> place(static_cast<size_t>(F->Dim) + 1);  // position -> 1 + its index in S, 0 outside S
  LABlock<double> lik(static_cast<size_t>(LongestLine(F)) + 1);
  if (place.p == nullptr || lik.p == nullptr) {
    Raise(LAOutOfMemory, A);
    return false;
  }
  for (LAIndex step = 1; step <= F->Dim; ++step) {
    LAIndex i = mirrored ? F->Dim + 1 - step : step;
    MatrixEntry* line = F->El[i];
    LAIndex len = F->Len[i];
    auto at = [&](LAIndex a) { return mirrored ? &line[len - 1 - a] : &line[a]; };
    for (LAIndex a = 0; a < len; ++a) place.p[at(a)->Pos] = a + 1;
    for (LAIndex b = 0; b < len; ++b) {
      MatrixEntry* target = at(b);
      double sum = 0.0;
      if (b == len - 1) {
        for (LAIndex a = 0; a < b; ++a) sum += lik.p[a] * at(a)->Val;
      } else {
        const MatrixEntry* lineJ = F->El[target->Pos];
        for (LAIndex f = 0; f < F->Len[target->Pos]; ++f) {
          LAIndex a = place.p[lineJ[f].Pos] - 1;
          if (a >= 0 && a < b) sum += lik.p[a] * lineJ[f].Val;
        }
      }
      target->Val -= sum;
      if (b < len - 1) lik.p[b] = target->Val / F->DiagEl[target->Pos]->Val;
    }
    for (LAIndex a = 0; a < len; ++a) place.p[at(a)->Pos] = 0;
    if (!PivotUsable(A, F, i)) return false;
  }
  return true;
}

// Builds the factor into F (A's ILU record); false after an error.
bool Factor(QMatrix* A, QMatrix* F) {
  if (!LAOneFactor(A->MultiplierD, A->MultiplierU, A->MultiplierL)) {
    Raise(LAILUStructure, A);
    return false;
  }
  char* name = LAComposeText("ILU(%s)", A->Name != nullptr ? A->Name : "");
  if (name == nullptr) {
    Raise(LAOutOfMemory, A);
    return false;
  }
  Q_Constr(F, name, A->Dim, A->Symmetry, A->ElOrder, LANormal, true);
  LAFree(name);
  CopyLines(A, F);
  Q_SortEl(F);
  if (Failed()) return false;
  if (!StructureAllowed(F)) {
    Raise(LAILUStructure, A);
    return false;
  }
  Q_AllocInvDiagEl(F);
  // Only a line without a diagonal entry is refused here. One stored as 0.0 is no inverse yet, but
  // its pivot is what the elimination leaves there, and the pivot test judges that.
  for (LAIndex i = 1; i <= F->Dim; ++i) {
    if (F->DiagEl[i] == &ZeroEl) {
      Raise(LAZeroInDiagonal, A);
      return false;
    }
  }
  // A singular matrix with a known kernel: a slightly raised diagonal keeps its pivots from vanishing.
  if (A->UnitRightKer || A->RightKerCmp != nullptr) {
    for (LAIndex i = 1; i <= F->Dim; ++i) const_cast<MatrixEntry*>(F->DiagEl[i])->Val *= 1.0001;
  }
  bool eliminated = F->Symmetry ? EliminateSymmetric(A, F) : EliminateGeneral(A, F);
  if (!eliminated) return false;
  F->State->DiagElAlloc = false;
  Q_AllocInvDiagEl(F);
  F->MultiplierD = A->MultiplierD;
  F->MultiplierU = A->MultiplierU;
  F->MultiplierL = A->MultiplierL;
  return !Failed();
}

}  // namespace

QMatrix* ILUFactor(QMatrix* A) {
  QMatrix* F = nullptr;
  Q_Lock(A);
  if (!Failed()) {
    if (A->State == nullptr || A->ILU == nullptr) {
      Raise(LAOutOfMemory, A);  // a matrix whose storage could not be had
    } else if (A->State->ILUExists) {
      F = A->ILU;
    } else if (Factor(A, A->ILU)) {
      A->State->ILUExists = true;
      F = A->ILU;
    } else {
      // A factor that failed part way is never kept: a later call would take it as computed.
      if (LAResult() == LAOutOfMemory) Raise(LAOutOfMemory, A);
      Q_Destr(A->ILU);
      *A->ILU = QMatrix{};
    }
  }
  Q_Unlock(A);
  return F;
}
